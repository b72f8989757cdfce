/*
 * Drives the application's window with real key events and checks what Escape, Ctrl+Q and a
 * request to come to the front do. The fixture waits until the window is active, installs a
 * navigation controller with one screen "a", and each Escape test then puts something over it: a
 * pushed screen, a modal screen or an alert. Results are read from the controllers' state, or from
 * counters bumped by the button handlers, so a test can tell a pressed button from a screen that
 * merely vanished. The last two tests leave the stack out and work on the event loop and the
 * window state.
 */
#include "RecordingScreen.h"
#include "UiFixture.h"

#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace {

// Keeps each reported button index in order, so a test can see which button was pressed and that
// it was pressed just once.
class RecordingDelegate : public AlertViewDelegate
{
public:
    void alertViewClickedButtonAtIndex(AlertView *, int index) override { clicked << index; }
    QList<int> clicked;
};

// A modal screen whose Cancel dismisses it, as the application's modal screens do.
class CancellableScreen : public ViewController
{
public:
    // inBar: the Cancel sits in a bar of buttons of the screen's own, as the compose screen's.
    explicit CancellableScreen(bool inBar = false)
    {
        BarButtonItem *container = nullptr;
        Toolbar *bar = nullptr;
        if (inBar) {
            bar = new Toolbar;
            container = new BarButtonItem(bar, this);
        }
        // Without the cast the two branches would be pointers to different classes, and the
        // conditional expression needs one common type.
        auto *cancel =
            BarButtonItem::systemItem(BarButtonItem::SystemItem::Cancel,
                                      container ? static_cast<QObject *>(container) : this);
        QObject::connect(cancel, &BarButtonItem::triggered, this, [this] {
            ++cancels;
            dismissModalViewControllerAnimated(true);
        });
        if (bar)
            bar->setItems({cancel});
        // With inBar the left item is the container, not Cancel itself, so Escape has to find
        // Cancel among the bar's items for the dismissal to happen.
        navigationItem()->setLeftBarButtonItem(container ? container : cancel);
    }
    int cancels = 0;
};

} // namespace

// Keys pressed on the window's keyboard, delivered through the window system as a person's are:
// to the focused widget, shortcuts first.
class WindowKeysTest : public UiFixture
{
protected:
    ApplicationWindow &activeWindow()
    {
        ApplicationWindow &window = shownWindow();
        // Key events need an active window to find their focus widget. This is EXPECT and not
        // ASSERT because the function returns a value, which fatal assertions do not allow.
        EXPECT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
        return window;
    }

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWindow *window = Application::sharedInstance().window().windowHandle();
        // A widget has a window handle only once its native window exists, so press() has to come
        // after activeWindow() or stack(). A failure here leaves press() alone; the calling test
        // goes on.
        ASSERT_TRUE(window);
        QTest::keyClick(window, key, modifiers);
        // Lets events posted by the key handler run before the caller looks at the result.
        // Anything animated needs waitUntil() as well.
        QCoreApplication::processEvents();
    }

    NavigationController *stack(QStringList *log)
    {
        auto *navigation = new NavigationController(new RecordingScreen(u"a"_s, log));
        activeWindow().setRootViewController(navigation);
        // Waits until the first screen is on show, so that a key pressed right after this call
        // does not meet a half-installed root.
        EXPECT_TRUE(waitUntil([&] { return navigation->topViewController()->isViewVisible(); }));
        return navigation;
    }
};

TEST_F(WindowKeysTest, EscapeGoesBackAsTheBackButtonDoes)
{
    QStringList log;
    NavigationController *navigation = stack(&log);
    ViewController *a = navigation->topViewController();
    auto *b = new RecordingScreen(u"b"_s, &log);
    navigation->pushViewController(b, false);
    ASSERT_EQ(navigation->topViewController(), b);
    ASSERT_TRUE(navigation->navigationBar()->backButton());
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"WindowKeys_BeforeEscape"_s);

    press(Qt::Key_Escape);
    EXPECT_EQ(navigation->topViewController(), a);
    EXPECT_TRUE(a->isViewVisible());

    // At the first screen nothing lies behind: Escape does nothing.
    press(Qt::Key_Escape);
    EXPECT_EQ(navigation->topViewController(), a);
    EXPECT_EQ(navigation->viewControllers().size(), 1);
}

TEST_F(WindowKeysTest, EscapeCancelsAModalScreenThroughItsCancelButton)
{
    QStringList log;
    NavigationController *navigation = stack(&log);
    ViewController *a = navigation->topViewController();
    // Both rounds present over the same screen "a", so the first modal has to be gone completely
    // before the second one is presented.
    for (const bool inBar : {false, true}) {
        SCOPED_TRACE(inBar ? "Cancel in a bar of buttons" : "Cancel as the left item");
        auto *modal = new CancellableScreen(inBar);
        // The dismissal may delete the modal screen, so it is watched through a pointer that turns
        // null instead of dangling.
        QPointer<CancellableScreen> watched(modal);
        a->presentModalViewController(new NavigationController(modal), false);
        ASSERT_EQ(Navigator::sharedInstance().topViewController(), modal);

        press(Qt::Key_Escape);
        // The screen's handler dismisses with animation, so the modal can outlast the key press
        // for a while.
        ASSERT_TRUE(waitUntil([&] { return !a->modalViewController(); }));
        EXPECT_EQ(Navigator::sharedInstance().topViewController(), a);
        // The count can be read only while the screen still exists. Exactly 1 shows that Escape
        // went through the button, and did so once.
        if (watched) {
            EXPECT_EQ(watched->cancels, 1);
        }
    }
}

TEST_F(WindowKeysTest, EscapeLeavesOtherLeftButtonsAlone)
{
    QStringList log;
    NavigationController *navigation = stack(&log);
    ViewController *a = navigation->topViewController();
    auto *b = new RecordingScreen(u"b"_s, &log);
    // Edit takes the left place on a screen that has "a" behind it, so Escape could wrongly do
    // either of two things: press Edit or go back. The checks below exclude both.
    auto *edit = BarButtonItem::systemItem(BarButtonItem::SystemItem::Edit, b);
    int edits = 0;
    QObject::connect(edit, &BarButtonItem::triggered, [&edits] { ++edits; });
    b->navigationItem()->setLeftBarButtonItem(edit);
    navigation->pushViewController(b, false);

    press(Qt::Key_Escape);
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(navigation->topViewController(), b);
    Q_UNUSED(a)
}

TEST_F(WindowKeysTest, EscapePressesTheFrontAlertsCancelButtonFirst)
{
    QStringList log;
    NavigationController *navigation = stack(&log);
    navigation->pushViewController(new RecordingScreen(u"b"_s, &log), false);
    RecordingDelegate delegate;
    auto *alert = new AlertView(u"Call"_s, u"Call 5551234?"_s, &delegate, u"Cancel"_s, {u"Call"_s});
    alert->show();
    ASSERT_TRUE(AlertView::visibleAlert());
    // Read before the key press, since the alert is dismissed by it and may no longer exist
    // afterwards.
    const int cancelIndex = alert->cancelButtonIndex();
    ASSERT_GE(cancelIndex, 0);

    press(Qt::Key_Escape);
    EXPECT_EQ(delegate.clicked, QList<int>{cancelIndex});
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    // The screen behind the alert stays.
    EXPECT_EQ(navigation->viewControllers().size(), 2);
}

TEST_F(WindowKeysTest, CtrlQQuitsTheApplication)
{
    activeWindow();
    // The application's own loop, as the program runs it: quitting ends it with 0.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(42); });
    // A zero timer fires only once exec() is running. Quitting before that would have no loop to
    // end.
    QTimer::singleShot(0, qApp, [] { press(Qt::Key_Q, Qt::ControlModifier); });
    // The two exit codes tell the outcomes apart: 0 comes from the quit, while 42 comes from the
    // five-second timer, which turns a dead shortcut into a failure instead of a hang.
    EXPECT_EQ(QCoreApplication::exec(), 0) << "Ctrl+Q did not end the application's event loop";
}

TEST_F(WindowKeysTest, BringToFrontShowsAMinimizedWindowAndGivesItTheKeyboard)
{
    ApplicationWindow &window = activeWindow();
    window.showMinimized();
    // The window system applies state changes in its own time. Without this wait the checks after
    // bringToFront() could pass on a window that had not been minimized yet.
    ASSERT_TRUE(waitUntil([&] { return window.isMinimized(); }));

    window.bringToFront();
    EXPECT_TRUE(waitUntil([&] { return !window.isMinimized() && window.isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
}
