/*
 * Holds the interface's global state in one object and feeds simulated device input to the
 * screens. The network and badge setters store the value first, then have the display refreshed on
 * the main thread, where the stored value is read back. Rotation and shake both start from
 * visibleViewControllers(), which walks from the root screen to the topmost one. As an event
 * filter on the QApplication, the object also swallows input while interaction is blocked, so the
 * QApplication has to exist before sharedInstance() is first called.
 */
#include "Application.h"

#include "ApplicationWindow.h"
#include "Keyboard.h"
#include "platform/ui/navigation/ViewController.h"

#include "platform/foundation/MainThread.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

const QString Application::kWindowTitle = u"Kolvo"_s;

namespace {

// The tray picture: the application's mark with the count on a red disc when there is one.
QIcon badgeIcon(int count)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(20, 20, 20));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, u"K"_s);
    if (count > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 30, 30));
        // The disc takes the top right corner, x 14 to 32, and overlaps the letter drawn before
        // it.
        painter.drawEllipse(QRectF(14, 0, 18, 18));
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // 99 is written out and 100 becomes "99+", which keeps the text to three characters.
        painter.drawText(QRect(14, 0, 18, 18), Qt::AlignCenter,
                         count > 99 ? u"99+"_s : QString::number(count));
    }
    // Painting has to end before the pixmap is handed on to the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

Application &Application::sharedInstance()
{
    // Never deleted, so static destruction at exit does not touch it after the QApplication is
    // gone.
    static auto *application = new Application;
    return *application;
}

Application::Application()
{
    qApp->installEventFilter(this);
}

void Application::resetForTesting()
{
    Application &application = sharedInstance();
    application.m_window.reset();
    application.m_ignoringInteraction = 0;
    application.m_networkActivity = false;
    application.m_badgeNumber = 0;
    application.m_idleTimerDisabled = false;
    // The orientation is kept by Device, so it is put back separately.
    Device::current().setOrientation(Device::Orientation::Portrait);
}

ApplicationWindow &Application::window()
{
    Q_ASSERT(MainThread::isMainThread());
    if (!m_window) {
        // The keyboard follows focus from the first window on.
        Keyboard::sharedInstance();
        // m_window is still null while the constructor runs, so code reached from there must not
        // call window(), which would start building another one.
        m_window = std::make_unique<ApplicationWindow>();
    }
    return *m_window;
}

void Application::beginIgnoringInteractionEvents()
{
    ++m_ignoringInteraction;
}

void Application::endIgnoringInteractionEvents()
{
    // An end without a begin is ignored; a count of -1 would cancel out the next begin.
    if (m_ignoringInteraction > 0)
        --m_ignoringInteraction;
}

void Application::setNetworkActivityIndicatorVisible(bool visible)
{
    m_networkActivity = visible;
    updateStatusBar();
}

void Application::setApplicationIconBadgeNumber(int number)
{
    m_badgeNumber = number;
    // On the main thread the title is up to date on return; from another thread it follows once
    // the posted call runs.
    if (MainThread::isMainThread())
        applyBadge();
    else
        MainThread::post([] { sharedInstance().applyBadge(); });
}

QString Application::windowTitleForBadge(int count)
{
    return count > 0 ? u"%1 (%2)"_s.arg(kWindowTitle).arg(count) : kWindowTitle;
}

void Application::applyBadge()
{
    // Reads the count afresh: of several posts from other threads, the latest count wins.
    const int count = m_badgeNumber;
    const QString title = windowTitleForBadge(count);
    if (m_window)
        m_window->setWindowTitle(title);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_trayIcon)
        m_trayIcon = new QSystemTrayIcon(this);
    // A count of 0 keeps the icon in the tray, drawn without the disc.
    m_trayIcon->setIcon(badgeIcon(count));
    m_trayIcon->setToolTip(title);
    m_trayIcon->show();
}

void Application::updateStatusBar()
{
    MainThread::post([] {
        // The window is looked up when the posted call runs, as it may have been destroyed since.
        Application &application = sharedInstance();
        if (application.m_window)
            application.m_window->statusBar()->update();
    });
}

QList<ViewController *> Application::visibleViewControllers() const
{
    QList<ViewController *> visible;
    if (!m_window)
        return visible;
    ViewController *controller = m_window->rootViewController();
    // A tab container showing a navigation container whose screen A presents B gives the list tab,
    // navigation, A, B.
    while (controller) {
        visible.append(controller);
        // A modal screen covers its presenter and everything the presenter shows.
        if (controller->modalViewController()) {
            controller = controller->modalViewController();
            continue;
        }
        ViewController *next = nullptr;
        for (QObject *child : controller->children()) {
            auto *candidate = qobject_cast<ViewController *>(child);
            if (candidate && candidate->parentViewController() == controller &&
                candidate->isViewVisible() && !candidate->isReleased()) {
                // No break: of several children that qualify, the last one is followed.
                next = candidate;
            }
        }
        controller = next;
    }
    return visible;
}

bool Application::setDeviceOrientation(Device::Orientation orientation)
{
    const Device::Orientation from = Device::current().orientation();
    const QList<ViewController *> visible = visibleViewControllers();
    // The emptiness test must come before last(). A refusal leaves the device's orientation
    // unchanged too.
    if (orientation == from || visible.isEmpty() ||
        !visible.last()->shouldAutorotateToInterfaceOrientation(orientation)) {
        return false;
    }
    // The containers pass each callback on to the screen they show.
    ViewController *root = visible.first();
    QList<ViewController *> receivers{root};
    for (auto *controller : visible) {
        // For the list tab, navigation, A, B, where B is modal, the tab container and B are called
        // directly; adding navigation and A would tell them twice.
        if (controller->presentingViewController())
            receivers.append(controller);
    }
    const double duration = 0.3;
    for (auto *controller : receivers)
        controller->willRotateToInterfaceOrientation(orientation, duration);
    // The order matters: the window takes its size from Device, so the orientation changes first,
    // and the screens are then asked to animate against the new size.
    Device::current().setOrientation(orientation);
    window().updateGeometryForOrientation();
    for (auto *controller : receivers)
        controller->willAnimateRotationToInterfaceOrientation(orientation, duration);
    for (auto *controller : receivers)
        controller->didRotateFromInterfaceOrientation(from);
    return true;
}

bool Application::sendShakeMotion()
{
    const QList<ViewController *> visible = visibleViewControllers();
    // Runs backwards from the top screen, so a modal screen is asked before its presenter and the
    // root comes last.
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
        if ((*it)->motionEnded(ViewController::Motion::Shake))
            return true;
    }
    return false;
}

bool Application::eventFilter(QObject *watched, QEvent *event)
{
    if (m_ignoringInteraction > 0 && m_window && watched->isWidgetType()) {
        // Stops input events alone; painting, resizing and timers go on while interaction is
        // blocked.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel: {
            // The isWidgetType() test above makes this cast valid.
            auto *widget = static_cast<QWidget *>(watched);
            // Overlays are children of the window, so they are blocked as well; other top-level
            // windows are not.
            if (widget->window() == m_window.get())
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
