/*
 * Each test builds its own widget on the stack, drives it through its setters, and reads back
 * values, rendered pixels or geometry.
 */
#include "UiFixture.h"

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/ActivityLabel.h"
#include "platform/ui/controls/ProgressView.h"

#include <cmath>

TEST(ProgressViewTest, ProgressIsHeldBetweenZeroAndOneAndFillsFromTheLeft)
{
    ProgressView bar;
    bar.resize(100, 9);
    // Pairs of given and expected values: -1 is raised to 0 and 2 is cut to 1. NaN needs its own
    // case because every ordered comparison with it is false, so a plain range check would let it
    // through.
    const QList<QPair<float, float>> cases{
        {0.5f, 0.5f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {std::nanf(""), 0.0f}};
    for (const auto &[given, held] : cases) {
        bar.setProgress(given);
        EXPECT_FLOAT_EQ(bar.progress(), held) << given;
    }
    bar.setProgress(0.5f);
    const QImage image = bar.grab().toImage();
    // Filled colour left of the middle, the track's colour right of it.
    EXPECT_NE(image.pixel(25, 4), image.pixel(75, 4));
    EXPECT_EQ(image.pixel(75, 4), image.pixel(90, 4));
}

TEST(ActivityLabelTest, SpinnerBesideTheTextAndAnOptionalProgressBar)
{
    ActivityLabel label(ActivityLabel::Style::WhiteBox, "Loading...");
    label.resize(320, 200);
    label.show();
    EXPECT_TRUE(label.isAnimating());
    // Measured with the spinner running and no bar; the last check compares against this top edge
    // to see that the bar pushes the text up.
    const QRect text = label.textRect();
    EXPECT_LT(label.indicator()->geometry().right(), text.left());
    EXPECT_NEAR(label.indicator()->geometry().center().y(), text.center().y(), 1);
    label.setAnimating(false);
    EXPECT_FALSE(label.isAnimating());
    // Without the spinner the text is centred alone.
    EXPECT_NEAR(label.textRect().center().x(), 160, 2);
    label.setShowsProgress(true);
    label.setProgress(0.25f);
    EXPECT_FLOAT_EQ(label.progress(), 0.25f);
    EXPECT_LT(label.textRect().top(), text.top());
}
