#pragma once

#include "TextInputTraits.h"
#include "TextRange.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <QPlainTextEdit>

#include <memory>

class TextViewDelegate;

// A multi-line plain-text view whose user edits are each reduced to a range and a replacement
// and put to shouldChangeTextInRange before anything changes: a key press is first tried on a
// hidden copy of the text to learn what it would do, pasted and dropped text replaces the
// selection, and input-method text replaces its span. Text set in code is never vetoed. Undo
// and redo are off because they would bypass the veto.
class TextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextView(QWidget *parent = nullptr);
    ~TextView() override;

    // Not retained: a destroyed delegate is no longer asked.
    TextViewDelegate *delegate() const;
    void setDelegate(TextViewDelegate *delegate);

    QString text() const { return toPlainText(); }
    // Text set in code: no veto and no did-change callback.
    void setText(const QString &text);

    const TextInputTraits &traits() const { return m_traits; }
    void setTraits(const TextInputTraits &traits);

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return hasFocus(); }

    // The edit as the user would make it: asks the veto, then applies it. Answers whether it was
    // applied.
    bool replaceRange(const TextRange &range, const QString &replacement);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    // The veto and the change notice; subclasses with another delegate protocol override them.
    virtual bool shouldChangeTextInRange(const TextRange &range, const QString &replacement);
    virtual void didChangeText();
    // After text was set in code.
    virtual void textWasSet() {}
    virtual void didBeginEditing();
    virtual void didEndEditing();

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void applyEdit(const TextRange &range, const QString &replacement);
    TextRange selectedRange() const;

    WeakDelegate<TextViewDelegate> m_delegate;
    TextInputTraits m_traits;
    std::unique_ptr<QPlainTextEdit> m_scratch;
    QString m_lastText;
    bool m_settingText = false;
};
