#include "UiFixture.h"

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
