/*
 * Runs the life of an overlay dialog: present puts it in the window and fades it in, a press
 * reports the click and then dismisses, and the end of the fade-out reports the dismissal and
 * deletes the dialog. m_showing and m_dismissed gate these steps, so a dialog is presented at most
 * once and cannot return after its dismissal. The panel is rebuilt when the title or buttons
 * change on screen.
 */
#include "DialogView.h"

#include "Animation.h"
#include "Application.h"
#include "ApplicationWindow.h"

#include "platform/foundation/MainThread.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>

namespace {

// Dialogs in order of presentation. The entries are guarded, so a dialog destroyed without
// dismissal reads as null and visibleDialogs skips it.
QList<QPointer<DialogView>> &visibleList()
{
    static QList<QPointer<DialogView>> list;
    return list;
}

} // namespace

DialogView::DialogView(const QString &title)
    : QWidget(&Application::sharedInstance().window()), m_title(title)
{
    setAttribute(Qt::WA_NoSystemBackground);
    // An explicit hide keeps the dialog from appearing along with its parent window before present
    // runs.
    hide();
}

void DialogView::setTitle(const QString &title)
{
    m_title = title;
    if (m_showing)
        build();
}

int DialogView::addButtonWithTitle(const QString &title)
{
    m_buttonTitles.append(title);
    if (m_showing)
        build();
    return int(m_buttonTitles.size()) - 1;
}

QPushButton *DialogView::button(int index) const
{
    return m_buttons.value(index).data();
}

QList<DialogView *> DialogView::visibleDialogs()
{
    QList<DialogView *> dialogs;
    for (const auto &dialog : std::as_const(visibleList())) {
        if (dialog && dialog->m_showing)
            dialogs.append(dialog);
    }
    return dialogs;
}

void DialogView::present()
{
    Q_ASSERT(MainThread::isMainThread());
    if (m_showing || m_dismissed)
        return;
    m_showing = true;
    // Taken before the dialog is added and shown, since either may move the focus.
    m_focusBefore = QApplication::focusWidget();
    visibleList().append(this);
    Application::sharedInstance().window().addOverlay(this);
    build();
    show();
    Animation::setAlpha(this, 0.0);
    Animation::fade(this, 1.0, Animation::defaultDuration);
}

void DialogView::build()
{
    // A rebuild can start inside a button's own clicked signal, for instance when notifyClicked
    // adds a button, so the old panel is deleted later and not while its button is still emitting.
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
    }
    m_buttons.clear();
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("DialogPanel"));
    QList<QPushButton *> buttons;
    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        auto *button = new QPushButton(m_buttonTitles.at(i), m_panel);
        // The captured index is the position in m_buttonTitles, the number addButtonWithTitle
        // returned; the second button reports 1.
        connect(button, &QPushButton::clicked, this, [this, i] { pressButton(i); });
        m_buttons.append(button);
        buttons.append(button);
    }
    layoutPanel(m_panel, buttons);
    m_panel->adjustSize();
    m_panel->setGeometry(panelFrame(m_panel->sizeHint()));
    m_panel->show();
}

void DialogView::pressButton(int buttonIndex)
{
    if (!m_showing || buttonIndex < 0 || buttonIndex >= m_buttonTitles.size())
        return;
    // notifyClicked may destroy the dialog. It may also dismiss it with another index; the call
    // below then does nothing and the earlier index is the one reported.
    QPointer<DialogView> self(this);
    notifyClicked(buttonIndex);
    if (self)
        dismissWithClickedButtonIndex(buttonIndex, true);
}

bool DialogView::pressButtonWithTitle(const QString &title)
{
    const auto index = m_buttonTitles.indexOf(title);
    if (index < 0)
        return false;
    pressButton(int(index));
    return true;
}

void DialogView::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    // A dialog dismissed before it was presented is still deleted, but reports no dismissal.
    const bool wasShowing = m_showing;
    m_showing = false;
    visibleList().removeAll(this);
    restoreFocus();
    QPointer<DialogView> self(this);
    Animation::fade(this, 0.0, animated ? Animation::defaultDuration : 0.0,
                    [self, buttonIndex, wasShowing] {
                        if (!self)
                            return;
                        if (wasShowing)
                            self->notifyDismissed(buttonIndex);
                        // Tested again because notifyDismissed may have destroyed the dialog.
                        if (self)
                            self->deleteLater();
                    });
}

void DialogView::restoreFocus()
{
    // The focus goes back where it was before the dialog, not to whichever widget the window
    // would pick once the pressed button goes away.
    QWidget *focused = QApplication::focusWidget();
    const bool inDialog = focused && (focused == this || isAncestorOf(focused));
    if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled()) {
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    } else if (inDialog) {
        if (QWidget *holder = parentWidget())
            holder->setFocus(Qt::OtherFocusReason);
        else
            focused->clearFocus();
    }
    // Nothing of the closing dialog takes the focus again.
    for (const auto &button : std::as_const(m_buttons)) {
        if (button)
            button->setFocusPolicy(Qt::NoFocus);
    }
}

void DialogView::paintEvent(QPaintEvent *)
{
    // The screen dims behind the dialog.
    QPainter painter(this);
    // Alpha 110 of 255 covers the screen with about 43 percent black.
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
}

void DialogView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_panel)
        m_panel->setGeometry(panelFrame(m_panel->sizeHint()));
}
