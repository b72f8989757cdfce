#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// What alerts and action sheets share: a title, buttons with indices, a cancel index and a tag,
// shown as an overlay in the application window without blocking. A press reports the click,
// closes the dialog and reports the dismissal; a programmatic dismissal reports only the latter.
// A dialog destroys itself once dismissed.
class DialogView : public QWidget
{
    Q_OBJECT

public:
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // Answers the new button's index.
    int addButtonWithTitle(const QString &title);
    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    QString buttonTitleAtIndex(int index) const { return m_buttonTitles.value(index); }
    int cancelButtonIndex() const { return m_cancelButtonIndex; }
    void setCancelButtonIndex(int index) { m_cancelButtonIndex = index; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    bool isShowing() const { return m_showing; }
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    // A tap on the button: the click, then the dismissal. Out-of-range indices do nothing.
    void pressButton(int buttonIndex);
    // Presses the first button with the title; answers whether there was one.
    bool pressButtonWithTitle(const QString &title);
    QPushButton *button(int index) const;

    // Dialogs on screen, oldest first.
    static QList<DialogView *> visibleDialogs();

protected:
    explicit DialogView(const QString &title);
    // Shows the overlay in the application window.
    void present();
    // The panel's buttons in display order; subclasses lay the panel out in layoutPanel.
    virtual void layoutPanel(QWidget *panel, const QList<QPushButton *> &buttons) = 0;
    virtual QRect panelFrame(const QSize &panelSize) const = 0;
    virtual void notifyClicked(int buttonIndex) = 0;
    virtual void notifyDismissed(int buttonIndex) = 0;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    QString m_message;

private:
    void build();
    void restoreFocus();

    QString m_title;
    QStringList m_buttonTitles;
    int m_cancelButtonIndex = -1;
    int m_tag = 0;
    bool m_showing = false;
    bool m_dismissed = false;
    QPointer<QWidget> m_panel;
    // The widget that had the keyboard focus when the dialog came up.
    QPointer<QWidget> m_focusBefore;
    QList<QPointer<QPushButton>> m_buttons;
};
