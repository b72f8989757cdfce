/*
 * Turns mouse events on the watched widgets into a held signal, and blocks those events while a
 * menu is open. The event filter starts or cancels a scheduled task whose expiry emits held;
 * showMenu and menuClosed switch the swallowing on and off.
 */
#include "LongPress.h"

#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/navigation/ViewController.h"

#include <QEvent>
#include <QWidget>

LongPress::LongPress(QWidget *widget) : QObject(widget), m_widget(widget)
{
    watch(widget);
}

LongPress::~LongPress()
{
    m_hold.cancel();
    if (m_menu)
        m_menu->deleteLater();
}

void LongPress::watch(QWidget *child)
{
    if (child)
        child->installEventFilter(this);
}

void LongPress::start()
{
    if (m_canStart && !m_canStart())
        return;
    // Cancelling first makes a repeated start count the full time again instead of leaving two
    // tasks.
    m_hold.cancel();
    m_hold =
        Scheduler::shared().performAfterDelay(kHoldMs / 1000.0, this, [this] { Q_EMIT held(); });
}

void LongPress::cancel()
{
    m_hold.cancel();
}

QWidget *LongPress::topScreenView() const
{
    ViewController *top = Navigator::sharedInstance().topViewController();
    if (!top || !top->isViewLoaded())
        return nullptr;
    QWidget *view = top->view();
    // isAncestorOf is false for the view itself, so a long press set directly on the screen's view
    // gets null.
    return view && view->isAncestorOf(m_widget) ? view : nullptr;
}

void LongPress::showMenu(QObject *menu)
{
    cancel();
    // Showing the current menu again must not delete it.
    if (m_menu && m_menu != menu)
        m_menu->deleteLater();
    m_menu = menu;
    m_eatTouches = menu != nullptr;
}

void LongPress::menuClosed(QObject *menu)
{
    m_eatTouches = false;
    if (!menu)
        return;
    if (menu == m_menu)
        m_menu = nullptr;
    menu->deleteLater();
}

bool LongPress::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        start();
        break;
    case QEvent::MouseButtonRelease:
        cancel();
        break;
    case QEvent::MouseMove:
        // A finger that moves a little still holds the press.
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    // Tested after the switch, so a swallowed release still cancels the hold.
    if (m_eatTouches) {
        event->accept();
        return true;
    }
    return false;
}
