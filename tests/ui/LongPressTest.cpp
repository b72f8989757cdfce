#include "UiFixture.h"

#include "MouseEvents.h"

#include "platform/foundation/ManualScheduler.h"
#include "platform/ui/app/LongPress.h"

#include <QLabel>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// A widget that counts the presses and releases that reach it.
class PressCountingView : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        ++releases;
        event->accept();
    }
};

} // namespace

class LongPressTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        scheduler = std::make_shared<ManualScheduler>();
        Scheduler::setShared(scheduler);
    }
    void TearDown() override
    {
        Scheduler::resetShared();
        UiFixture::TearDown();
    }

    // A screen on top of the window's stack.
    ViewController *topScreen()
    {
        ApplicationWindow &window = shownWindow();
        auto *screen = new ViewController;
        window.setRootViewController(new NavigationController(screen));
        EXPECT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
        return screen;
    }

    std::shared_ptr<ManualScheduler> scheduler;
};

// The hold is timed from the press: a release or a newer press before the second is up holds
// nothing; a second held without a release is one long press.
TEST_F(LongPressTest, HeldForASecondWithoutARelease)
{
    ViewController *screen = topScreen();
    auto *view = new PressCountingView(screen->view());
    view->setGeometry(10, 10, 100, 40);
    view->show();
    auto *press = new LongPress(view);
    int held = 0;
    QObject::connect(press, &LongPress::held, [&] { ++held; });
    const double hold = LongPress::kHoldMs / 1000.0;

    pressMouse(view, {5, 5});
    EXPECT_TRUE(press->isPending());
    scheduler->advance(hold - 0.1);
    releaseMouse(view, {5, 5});
    EXPECT_FALSE(press->isPending());
    scheduler->advance(1.0);
    EXPECT_EQ(held, 0);

    pressMouse(view, {5, 5});
    scheduler->advance(hold - 0.1);
    // A move keeps the press; a press again starts the time over.
    sendMouse(view, QEvent::MouseMove, {8, 8});
    pressMouse(view, {8, 8});
    scheduler->advance(0.5);
    EXPECT_EQ(held, 0);
    scheduler->advance(hold - 0.5);
    EXPECT_EQ(held, 1);
    EXPECT_FALSE(press->isPending());
    // Nothing was swallowed: no menu was shown.
    EXPECT_EQ(view->presses, 3);
    EXPECT_EQ(view->releases, 1);

    // A hold that may not start does not start.
    bool may = false;
    press->setCanStart([&] { return may; });
    pressMouse(view, {5, 5});
    EXPECT_FALSE(press->isPending());
    scheduler->advance(hold * 2);
    EXPECT_EQ(held, 1);
    may = true;
    pressMouse(view, {5, 5});
    scheduler->advance(hold);
    EXPECT_EQ(held, 2);
    EXPECT_TRUE(saveScreenshot(shownWindow().grab().toImage(), u"long-press-held"_s));
}

// While the menu a hold opened is up, touches on the widget and its watched children are
// swallowed; once it closes they pass again and the menu goes.
TEST_F(LongPressTest, AMenuSwallowsTouchesUntilItCloses)
{
    ViewController *screen = topScreen();
    auto *view = new PressCountingView(screen->view());
    view->setGeometry(10, 10, 200, 60);
    auto *child = new PressCountingView(view);
    child->setGeometry(100, 0, 100, 60);
    view->show();
    auto *press = new LongPress(view);
    press->watch(child);
    ASSERT_EQ(press->topScreenView(), screen->view());

    // A press on the child counts as a press on the widget.
    int held = 0;
    QObject::connect(press, &LongPress::held, [&] { ++held; });
    pressMouse(child, {5, 5});
    EXPECT_TRUE(press->isPending());
    scheduler->advance(LongPress::kHoldMs / 1000.0);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(child->presses, 1);

    QPointer<QObject> first = new QObject;
    press->showMenu(first);
    EXPECT_TRUE(press->eatsTouches());
    EXPECT_EQ(press->menu(), first.data());
    releaseMouse(child, {5, 5});
    pressMouse(view, {5, 5});
    releaseMouse(view, {5, 5});
    pressMouse(child, {5, 5});
    EXPECT_EQ(child->releases, 0);
    EXPECT_EQ(child->presses, 1);
    EXPECT_EQ(view->presses, 0);
    EXPECT_EQ(view->releases, 0);
    // A swallowed press still times a hold: its menu replaces the first, which goes.
    EXPECT_TRUE(press->isPending());
    QPointer<QObject> second = new QObject;
    press->showMenu(second);
    EXPECT_FALSE(press->isPending());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());

    press->menuClosed(second);
    EXPECT_FALSE(press->eatsTouches());
    EXPECT_EQ(press->menu(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    pressMouse(view, {5, 5});
    releaseMouse(view, {5, 5});
    EXPECT_EQ(view->presses, 1);
    EXPECT_EQ(view->releases, 1);
    EXPECT_TRUE(saveScreenshot(shownWindow().grab().toImage(), u"long-press-menu-closed"_s));
}

// Only a widget on the top screen has a view to show a menu over; the widget's end ends the hold.
TEST_F(LongPressTest, OffTheTopScreenAndAfterTheWidget)
{
    ViewController *screen = topScreen();
    QWidget loose;
    auto *looseLongPress = new LongPress(&loose);
    EXPECT_EQ(looseLongPress->topScreenView(), nullptr);

    auto *view = new PressCountingView(screen->view());
    auto *press = new LongPress(view);
    int held = 0;
    QObject::connect(press, &LongPress::held, [&] { ++held; });
    const void *owner = press;
    pressMouse(view, {5, 5});
    EXPECT_EQ(scheduler->pendingCount(owner), 1);
    delete view;
    EXPECT_EQ(scheduler->pendingCount(owner), 0);
    scheduler->advance(2.0);
    EXPECT_EQ(held, 0);
}
