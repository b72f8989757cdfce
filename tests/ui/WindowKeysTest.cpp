#include "RecordingScreen.h"
#include "UiFixture.h"

#include <QEventLoop>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace {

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
    CancellableScreen()
    {
        auto *cancel = BarButtonItem::systemItem(BarButtonItem::SystemItem::Cancel, this);
        QObject::connect(cancel, &BarButtonItem::triggered, this, [this] {
            ++cancels;
            dismissModalViewControllerAnimated(true);
        });
        navigationItem()->setLeftBarButtonItem(cancel);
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
        EXPECT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
        return window;
    }

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWindow *window = Application::sharedInstance().window().windowHandle();
        ASSERT_TRUE(window);
        QTest::keyClick(window, key, modifiers);
        QCoreApplication::processEvents();
    }

    NavigationController *stack(QStringList *log)
    {
        auto *navigation = new NavigationController(new RecordingScreen(u"a"_s, log));
        activeWindow().setRootViewController(navigation);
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
    auto *modal = new CancellableScreen;
    QPointer<CancellableScreen> watched(modal);
    a->presentModalViewController(new NavigationController(modal), false);
    ASSERT_EQ(Navigator::sharedInstance().topViewController(), modal);

    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !a->modalViewController(); }));
    EXPECT_EQ(Navigator::sharedInstance().topViewController(), a);
    if (watched) {
        EXPECT_EQ(watched->cancels, 1);
    }
}

TEST_F(WindowKeysTest, EscapeLeavesOtherLeftButtonsAlone)
{
    QStringList log;
    NavigationController *navigation = stack(&log);
    ViewController *a = navigation->topViewController();
    auto *b = new RecordingScreen(u"b"_s, &log);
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

    press(Qt::Key_Escape);
    EXPECT_EQ(delegate.clicked, QList<int>{alert->cancelButtonIndex()});
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    // The screen behind the alert stays.
    EXPECT_EQ(navigation->viewControllers().size(), 2);
}

TEST_F(WindowKeysTest, CtrlQQuitsTheApplication)
{
    activeWindow();
    QEventLoop loop;
    bool timedOut = false;
    QTimer::singleShot(5000, &loop, [&] {
        timedOut = true;
        loop.exit(1);
    });
    QTimer::singleShot(0, [] { press(Qt::Key_Q, Qt::ControlModifier); });
    loop.exec();
    EXPECT_FALSE(timedOut) << "Ctrl+Q did not end the application's event loop";
}

TEST_F(WindowKeysTest, BringToFrontShowsAMinimizedWindowAndGivesItTheKeyboard)
{
    ApplicationWindow &window = activeWindow();
    window.showMinimized();
    ASSERT_TRUE(waitUntil([&] { return window.isMinimized(); }));

    window.bringToFront();
    EXPECT_TRUE(waitUntil([&] { return !window.isMinimized() && window.isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
}
