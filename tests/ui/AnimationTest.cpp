#include "UiFixture.h"

#include <QElapsedTimer>

class AnimationTest : public UiFixture
{
};

TEST_F(AnimationTest, FadeOutHidesAndFadeInShowsWithCompletion)
{
    QWidget parent;
    auto *view = new QWidget(&parent);
    parent.show();
    int completions = 0;
    Animation::fade(view, 0.0, 0.25, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Animation::alpha(view), 0.0);
    EXPECT_FALSE(view->isVisible()); // alpha 0 is hidden and not touchable
    Animation::fade(view, 1.0, 0.25, [&] { ++completions; });
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(Animation::alpha(view), 1.0);
    // A view hidden on purpose stays hidden when its alpha changes.
    view->hide();
    Animation::setAlpha(view, 0.5);
    EXPECT_FALSE(view->isVisible());
}

TEST_F(AnimationTest, FrameMoveWithRealDurationFinishesLater)
{
    QWidget view;
    view.setGeometry(0, 0, 10, 10);
    Animation::moveFrame(&view, QRect(5, 5, 20, 20), 0.3);
    EXPECT_EQ(view.geometry(), QRect(5, 5, 20, 20)); // durations are off in tests

    Animation::setDurationsDisabled(false);
    bool done = false;
    Animation::moveFrame(&view, QRect(50, 50, 20, 20), 0.05, [&] { done = true; });
    EXPECT_FALSE(done);
    EXPECT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(view.geometry(), QRect(50, 50, 20, 20));
    Animation::setDurationsDisabled(true);
}

// The frame set last stays: a new move replaces the running one, and a frame set at once ends
// it; the completions of the moves cut short still run, once.
TEST_F(AnimationTest, TheLastFrameGivenWinsOverAMoveStillRunning)
{
    Animation::setDurationsDisabled(false);
    QWidget view;
    view.setGeometry(0, 0, 10, 10);
    int firstDone = 0;
    int secondDone = 0;
    Animation::moveFrame(&view, QRect(0, 400, 640, 49), 0.2, [&] { ++firstDone; });
    Animation::setFrame(&view, QRect(0, 367, 320, 49));
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(view.geometry(), QRect(0, 367, 320, 49));

    Animation::moveFrame(&view, QRect(0, 0, 100, 100), 0.2, [&] { ++firstDone; });
    Animation::moveFrame(&view, QRect(10, 20, 30, 40), 0.1, [&] { ++secondDone; });
    EXPECT_EQ(firstDone, 2);
    EXPECT_TRUE(waitUntil([&] { return secondDone == 1; }));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(view.geometry(), QRect(10, 20, 30, 40));
    EXPECT_EQ(firstDone, 2);
    EXPECT_EQ(secondDone, 1);
    Animation::setDurationsDisabled(true);
}
