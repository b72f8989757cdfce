/*
 * Gives the generic dialog of DialogView the look and behaviour of an alert. Construction turns
 * the titles into buttons, show() passes control to the base, and the overrides supply the panel's
 * layout, its position and the reporting of presses. A button is known by the index
 * addButtonWithTitle() returned for it, and that number links the layout, the cancel button and
 * the delegate calls. The delegate is held weakly, so it is looked up again for each report.
 */
#include "AlertView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AlertView::AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
                     const QString &cancelButtonTitle, const QStringList &otherButtonTitles)
    : DialogView(title)
{
    m_message = message;
    setDelegate(delegate);
    // Tests for null, not empty: a null title means no cancel button, while an empty one still
    // adds a button. Cancel "No" with others "Yes" and "Later" gives the indices 0, 1 and 2.
    if (!cancelButtonTitle.isNull())
        setCancelButtonIndex(addButtonWithTitle(cancelButtonTitle));
    for (const QString &other : otherButtonTitles)
        addButtonWithTitle(other);
}

AlertViewDelegate *AlertView::delegate() const
{
    return m_delegate.get();
}

void AlertView::setDelegate(AlertViewDelegate *delegate)
{
    m_delegate.set(delegate);
}

void AlertView::show()
{
    present();
}

QList<AlertView *> AlertView::visibleAlerts()
{
    QList<AlertView *> alerts;
    for (DialogView *dialog : visibleDialogs()) {
        if (auto *alert = qobject_cast<AlertView *>(dialog))
            alerts.append(alert);
    }
    return alerts;
}

AlertView *AlertView::visibleAlert()
{
    const QList<AlertView *> alerts = visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

void AlertView::layoutPanel(QWidget *panel, const QList<QPushButton *> &buttons)
{
    panel->setStyleSheet(QStringLiteral(
        "#DialogPanel{background:rgba(20,40,90,235);border:2px solid rgba(255,255,255,200);"
        "border-radius:10px;}"
        "QLabel{color:white;background:transparent;}"
        "QPushButton{color:white;font-weight:bold;background:rgba(255,255,255,45);"
        "border:1px solid rgba(0,0,0,140);border-radius:6px;padding:8px;}"));
    // Lets the style sheet paint background and border even on a custom QWidget subclass.
    panel->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 12, 12, 12);
    // this-> is needed because the new local variable already hides the method title() in its own
    // initializer.
    auto *title = new QLabel(this->title(), panel);
    title->setObjectName(QStringLiteral("AlertTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    layout->addWidget(title);
    if (!m_message.isEmpty()) {
        auto *message = new QLabel(m_message, panel);
        message->setObjectName(QStringLiteral("AlertMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        layout->addWidget(message);
    }
    // Two buttons sit side by side, cancel on the left; more are stacked, cancel last.
    if (buttons.size() == 2) {
        auto *row = new QHBoxLayout;
        const int cancel = cancelButtonIndex();
        // With cancel at 1 the row is button 1, then 0; with cancel at 0, or with no cancel
        // button, it stays 0, then 1.
        row->addWidget(buttons.at(cancel == 1 ? 1 : 0));
        row->addWidget(buttons.at(cancel == 1 ? 0 : 1));
        layout->addLayout(row);
        return;
    }
    for (int i = 0; i < buttons.size(); ++i) {
        if (i != cancelButtonIndex())
            layout->addWidget(buttons.at(i));
    }
    // Three buttons with cancel at 0 give the column 1, 2, 0. A cancel index outside the list
    // matched nothing in the loop, so every button is already placed and this is skipped.
    if (cancelButtonIndex() >= 0 && cancelButtonIndex() < buttons.size())
        layout->addWidget(buttons.at(cancelButtonIndex()));
}

QRect AlertView::panelFrame(const QSize &panelSize) const
{
    // Ignores the panel's own width. In a window 320 wide the alert is 284 wide with 18 at either
    // side; at 300 it shrinks to 280, with 10 at either side.
    const int width = qMin(284, this->width() - 20);
    const int height = qMin(panelSize.height(), this->height() - 20);
    return QRect((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void AlertView::notifyClicked(int buttonIndex)
{
    if (AlertViewDelegate *target = delegate())
        target->alertViewClickedButtonAtIndex(this, buttonIndex);
}

void AlertView::notifyDismissed(int buttonIndex)
{
    if (AlertViewDelegate *target = delegate())
        target->alertViewDidDismissWithButtonIndex(this, buttonIndex);
}
