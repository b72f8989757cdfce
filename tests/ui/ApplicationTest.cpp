/*
 * Drives the shared Application and its window from outside and checks what a screen or a user
 * would notice: layout, the clock, dropped touches, rotation and shake. RecordingScreen writes the
 * callbacks it gets into a log, which the tests clear after installing the screen so that only the
 * calls under test are compared. The application, keyboard, device and clock are shared objects,
 * so the order of calls inside a test matters.
 */
#include "UiFixture.h"

#include "platform/foundation/ManualClock.h"

#include <QDateTime>

class ApplicationTest : public UiFixture
{
};

TEST_F(ApplicationTest, WindowHasTheDeviceSizeAndAStatusBar)
{
    ApplicationWindow &window = shownWindow();
    EXPECT_EQ(window.size(), QSize(320, 480));
    // The bar takes the top 20 of the 480 points and the content area the other 460, so they meet
    // without a gap.
    EXPECT_EQ(window.statusBar()->geometry(), QRect(0, 0, 320, 20));
    EXPECT_EQ(window.contentArea()->geometry(), QRect(0, 20, 320, 460));
}

// The status bar shows the minute it is and turns to the next one when it begins, without
// anything else redrawing the window.
TEST_F(ApplicationTest, TheStatusBarClockTurnsWithTheMinute)
{
    const auto clock = std::make_shared<ManualClock>(
        QDateTime(QDate(2011, 3, 13), QTime(10, 59, 59, 700), Qt::LocalTime));
    // Installed before the window is asked for, so that the first text read below already comes
    // from this clock.
    Clock::setCurrent(clock);
    ApplicationWindow &window = shownWindow();
    EXPECT_EQ(window.statusBarClockText(), "10:59");
    const QImage before = window.statusBar()->grab().toImage();

    // 10:59:59.700 plus 0.5 s is 11:00:00.200, just past the hour. The test only moves the clock;
    // the window has up to 3 s of real time to notice by itself.
    clock->advance(0.5);
    EXPECT_TRUE(waitUntil([&] { return window.statusBarClockText() == "11:00"; }, 3000))
        << window.statusBarClockText().toStdString();
    const QImage after = window.statusBar()->grab().toImage();
    EXPECT_NE(before, after);
    saveScreenshot(after, "status-bar-clock");

    // A whole minute later (and across the hour) it has turned again.
    clock->advance(60);
    EXPECT_TRUE(waitUntil([&] { return window.statusBarClockText() == "11:01"; }, 3000))
        << window.statusBarClockText().toStdString();
    // The clock is shared, so later tests would otherwise read a time in 2011. The EXPECT checks
    // above do not return early, so this runs even when one of them fails.
    Clock::resetCurrent();
}

#include "RecordingScreen.h"

#include <QMouseEvent>
#include <QPushButton>

namespace {

// A tap as the window system delivers it: press and release at the button's centre.
void tap(QWidget *widget)
{
    const QPointF local = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The last button argument is the state after the event: the left button is down after a
    // press, and none is after a release.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent() delivers before it returns, so a click has been counted, or dropped, by the time
    // tap() ends.
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

} // namespace

TEST_F(ApplicationTest, IgnoringInteractionDropsTouchesUntilEveryBeginHasItsEnd)
{
    auto *screen = new RecordingScreen("a");
    auto *button = new QPushButton("Tap", screen->view());
    button->setGeometry(10, 10, 100, 40);
    shownWindow().setRootViewController(screen);
    int taps = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++taps; });

    Application &application = Application::sharedInstance();
    application.beginIgnoringInteractionEvents();
    application.beginIgnoringInteractionEvents();
    EXPECT_TRUE(application.isIgnoringInteractionEvents());
    tap(button);
    // One end against two begins leaves one outstanding, so the second tap is dropped like the
    // first.
    application.endIgnoringInteractionEvents();
    tap(button);
    EXPECT_EQ(taps, 0);
    application.endIgnoringInteractionEvents();
    application.endIgnoringInteractionEvents(); // an extra end is harmless
    EXPECT_FALSE(application.isIgnoringInteractionEvents());
    tap(button);
    // Exactly 1 also shows that the two dropped taps were not kept back and delivered once touches
    // were allowed again.
    EXPECT_EQ(taps, 1);
}

TEST_F(ApplicationTest, FlagsAndBadgeMayBeSetFromAnyThread)
{
    Application &application = Application::sharedInstance();
    shownWindow();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        application.setApplicationIconBadgeNumber(5);
        application.setNetworkActivityIndicatorVisible(true);
    }));
    worker->start();
    worker->wait();
    // The stored values can be read as soon as the worker has ended; the window title follows when
    // events are processed below.
    EXPECT_EQ(application.applicationIconBadgeNumber(), 5);
    EXPECT_TRUE(application.isNetworkActivityIndicatorVisible());
    application.setIdleTimerDisabled(true);
    EXPECT_TRUE(application.isIdleTimerDisabled());
    QCoreApplication::processEvents();
}

TEST_F(ApplicationTest, RotationAsksTheTopScreenAndResizesTheWindow)
{
    // A keyboard on the screen, whose size follows the orientation.
    Keyboard::sharedInstance().setSizes(QSize(320, 216), QSize(480, 162));
    QStringList log;
    auto *screen = new RecordingScreen("a", &log);
    shownWindow().setRootViewController(new NavigationController(screen));
    log.clear();
    EXPECT_TRUE(
        Application::sharedInstance().setDeviceOrientation(Device::Orientation::LandscapeLeft));
    // The screen sits inside a navigation controller, which has to pass the callbacks on. All
    // three are logged, in this order, by the time setDeviceOrientation() returns.
    EXPECT_EQ(log, (QStringList{"a.willRotate", "a.willAnimateRotation", "a.didRotate"}));
    EXPECT_EQ(Application::sharedInstance().window().size(), QSize(480, 320));
    EXPECT_EQ(Keyboard::sharedInstance().size(), QSize(480, 162));

    // A portrait-only screen on top refuses to turn.
    auto *portraitOnly = new ViewController;
    // The cast holds because the root set above is a NavigationController. Pushed without
    // animation, the new screen is on top at once.
    static_cast<NavigationController *>(Application::sharedInstance().window().rootViewController())
        ->pushViewController(portraitOnly, false);
    log.clear();
    EXPECT_FALSE(
        Application::sharedInstance().setDeviceOrientation(Device::Orientation::LandscapeRight));
    // The refusal comes before any callback, so the screen underneath hears nothing and the device
    // keeps its last accepted orientation.
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(Device::current().orientation(), Device::Orientation::LandscapeLeft);
    EXPECT_TRUE(Application::sharedInstance().setDeviceOrientation(Device::Orientation::Portrait));
    EXPECT_EQ(Application::sharedInstance().window().size(), QSize(320, 480));
}

TEST_F(ApplicationTest, ShakeGoesToTheTopScreenThenItsContainers)
{
    QStringList log;
    auto *screen = new RecordingScreen("a", &log);
    shownWindow().setRootViewController(new NavigationController(screen));
    log.clear();
    // The screen logs the shake but does not claim it, and neither does the navigation controller
    // around it, so the result is false.
    EXPECT_FALSE(Application::sharedInstance().sendShakeMotion());
    EXPECT_EQ(log, QStringList{"a.shake"});
    screen->handlesShake = true;
    EXPECT_TRUE(Application::sharedInstance().sendShakeMotion());
}

TEST_F(ApplicationTest, PasteboardHoldsText)
{
    Pasteboard::setString("+1 555 0100");
    EXPECT_EQ(Pasteboard::string(), "+1 555 0100");
}
