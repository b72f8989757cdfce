#pragma once

#include "platform/ui/app/DelegateLifetime.h"
#include <QPointer>
#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
class SearchBarDelegate;

// A bar with a search field and an optional Cancel button, usually the header of a table.
// It tells its delegate when the field gains or loses the keyboard focus, when the user edits
// the text, presses return or taps Cancel.
class SearchBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int barHeight = 44;

    explicit SearchBar(QWidget *parent = nullptr);
    ~SearchBar() override;

    SearchBarDelegate *delegate() const;
    void setDelegate(SearchBarDelegate *delegate);

    QString text() const;
    // Sets the text without telling the delegate.
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &placeholder);

    bool showsCancelButton() const { return m_showsCancelButton; }
    void setShowsCancelButton(bool shows, bool animated);

    // A strip along the right edge that something lies over (a table's section index): the
    // field and the Cancel button keep out of it. 0 by default.
    int trailingInset() const { return m_trailingInset; }
    void setTrailingInset(int inset);

    // As wide as the parent (the device width without one) and barHeight high.
    void sizeToFit();

    // Takes or gives up the keyboard focus.
    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const;

    QLineEdit *textField() const { return m_field; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SearchBarDelegate *liveDelegate() const;
    void layoutSubviews();

    QLineEdit *m_field;
    QPushButton *m_cancelButton;
    int m_trailingInset = 0;
    WeakDelegate<SearchBarDelegate> m_delegate;
    bool m_showsCancelButton = false;
};
