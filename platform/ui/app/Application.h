#pragma once

#include "platform/foundation/Device.h"

#include <QObject>

#include <atomic>
#include <memory>

class ApplicationWindow;
class QSystemTrayIcon;
class ViewController;

// Application-wide state of the user interface: the window, touch blocking, the network-activity
// flag, the icon badge, the idle-timer flag, and the simulated device input that reaches screens
// (orientation changes, the shake gesture). The flags and the badge may be set from any thread.
// The badge shows as the unread count in the window title and, where the desktop has a system
// tray, on a tray icon; both are updated on the main thread with the latest count.
class Application : public QObject
{
    Q_OBJECT

public:
    // The window's title without a count.
    static const QString kWindowTitle;

    static Application &sharedInstance();
    // Destroys the window with every screen and clears the flags (tests).
    static void resetForTesting();

    // The window, made on first use with the device's screen size.
    ApplicationWindow &window();

    // Touches and keys to the window are dropped while at least one begin has no end yet.
    void beginIgnoringInteractionEvents();
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return m_ignoringInteraction > 0; }

    bool isNetworkActivityIndicatorVisible() const { return m_networkActivity; }
    void setNetworkActivityIndicatorVisible(bool visible);
    int applicationIconBadgeNumber() const { return m_badgeNumber; }
    void setApplicationIconBadgeNumber(int number);
    // "Kolvo (3)" for a count of 3; the plain title for 0 or less.
    static QString windowTitleForBadge(int count);
    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled) { m_idleTimerDisabled = disabled; }

    // The device turns: when the top visible screen supports the orientation, the visible
    // screens get the rotation callbacks and the window takes the new size. Answers whether the
    // interface rotated.
    bool setDeviceOrientation(Device::Orientation orientation);
    Device::Orientation statusBarOrientation() const { return Device::current().orientation(); }

    // The shake gesture, sent to the top visible screen and up its containers until one
    // handles it. Answers whether one did.
    bool sendShakeMotion();

    // The visible screens from the window's root outwards, the last being the top screen.
    QList<ViewController *> visibleViewControllers() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Application();
    void updateStatusBar();
    // Main thread: shows the current badge on the window and the tray icon.
    void applyBadge();

    std::unique_ptr<ApplicationWindow> m_window;
    int m_ignoringInteraction = 0;
    std::atomic<bool> m_networkActivity{false};
    std::atomic<int> m_badgeNumber{0};
    // Made on the first badge where the desktop has a tray; a child of the application object.
    QSystemTrayIcon *m_trayIcon = nullptr;
    std::atomic<bool> m_idleTimerDisabled{false};
};
