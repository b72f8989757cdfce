/*
 * Renders style chains into small images and compares single pixels, and also checks the sizes,
 * rectangles and fonts that styles compute without drawing. A typical case links styles with
 * Style::chain, hands the head to renderStyle with a canvas size, and reads the result; white
 * means that nothing was painted there. Order inside a chain carries meaning: a shape or an inset
 * stands before the fill it affects, and a later style paints over an earlier one. Size checks
 * call addToSize with a StyleContext instead, which supplies the text where a style needs it.
 */
#include "StyleRendering.h"

#include "platform/ui/styles/BoxStyle.h"
#include "platform/ui/styles/ImageStyle.h"
#include "platform/ui/styles/InnerShadowStyle.h"
#include "platform/ui/styles/InsetStyle.h"
#include "platform/ui/styles/LinearGradientFillStyle.h"
#include "platform/ui/styles/PartStyle.h"
#include "platform/ui/styles/ShadowStyle.h"
#include "platform/ui/styles/ShapeStyle.h"
#include "platform/ui/styles/SolidBorderStyle.h"
#include "platform/ui/styles/SolidFillStyle.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/styles/TextStyle.h"

#include "tests/support/TempEnvironment.h"

#include <QFontMetricsF>

class StyleTest : public TempEnvironment
{
};

TEST_F(StyleTest, SolidFillCoversTheRectangleWithItsAlpha)
{
    // An alpha of one half leaves about 127 of white's 255. The tolerance of 2 absorbs rounding
    // when 0.5 is stored in eight bits. Point (19, 9) is the last pixel of a 20 by 10 canvas, so a
    // fill that stops one short is noticed.
    const QImage image =
        renderStyle(SolidFillStyle::make(QColor::fromRgbF(0, 0, 0, 0.5f)), QSize(20, 10));
    // Half-transparent black over white reads as mid grey everywhere, corners included.
    for (QPoint p : {QPoint(0, 0), QPoint(19, 9), QPoint(10, 5)})
        EXPECT_TRUE(near(image.pixelColor(p), QColor(127, 127, 127), 2)) << p.x() << "," << p.y();
}

TEST_F(StyleTest, RoundedRectangleLeavesItsCornersClear)
{
    // With radius 10 the corner arc is centred on (10, 10). The centre of pixel (0, 0) is about
    // 13.4 away from it, well outside the arc, so the corner is exactly white and not a blended
    // edge colour.
    const auto style = Style::chain(
        {ShapeStyle::make(Shape::roundedRectangle(10)), SolidFillStyle::make(Qt::red)});
    const QImage image = renderStyle(style, QSize(60, 40));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(59, 39), QColor(Qt::white));
    // The straight stretches between the arcs run from x = 10 to 50 along the top and from y = 10
    // to 30 down the side, so these two edge pixels are fully covered.
    EXPECT_EQ(image.pixelColor(30, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 20), QColor(Qt::red));
}

TEST_F(StyleTest, FourRadiiRoundOnlyTheGivenCorners)
{
    // The warning bar's shape: square at the top, rounded at the bottom.
    const auto style = Style::chain(
        {ShapeStyle::make(Shape::roundedRectangle(0, 0, 8, 8)), SolidFillStyle::make(Qt::blue)});
    // The first two radii belong to the top corners and the last two to the bottom ones. The
    // values within each pair are equal, so this case does not tell left from right.
    const QImage image = renderStyle(style, QSize(40, 30));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(39, 0), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(0, 29), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(39, 29), QColor(Qt::white));
}

TEST_F(StyleTest, SpeechBubblePointGrowsOutOfItsSide)
{
    // The point is 8 high, so in a canvas 40 high the body ends at y = 32 and row 35 crosses the
    // point alone. The 20 puts the point at that x, which is why column 20 is filled there and
    // column 45 is not.
    const auto style = Style::chain(
        {ShapeStyle::make(Shape::speechBubble(4, Shape::Side::Bottom, 20, QSizeF(10, 8))),
         SolidFillStyle::make(Qt::black)});
    const QImage image = renderStyle(style, QSize(60, 40));
    // Under the body, only the point is filled.
    EXPECT_EQ(image.pixelColor(20, 35), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(45, 35), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(45, 20), QColor(Qt::black));
}

TEST_F(StyleTest, GradientRunsFromTheFirstColourAtTheTopToTheSecondAtTheBottom)
{
    const auto style = LinearGradientFillStyle::make(QColor(255, 255, 255), QColor(0, 0, 0));
    // An odd height of 101 gives row 50 exactly fifty rows on each side, so its colour is the true
    // midpoint of the two stops.
    const QImage image = renderStyle(style, QSize(10, 101));
    EXPECT_GT(image.pixelColor(5, 0).red(), 250);
    EXPECT_LT(image.pixelColor(5, 100).red(), 5);
    EXPECT_TRUE(near(image.pixelColor(5, 50), QColor(128, 128, 128), 4));
    // Alpha stops keep their alpha: half-transparent red over white is pink.
    const QImage translucent = renderStyle(
        LinearGradientFillStyle::make(QColor(255, 0, 0, 128), QColor(255, 0, 0, 128)), QSize(4, 4));
    // Both stops are equal, so position does not matter. Red stays 255, while green and blue
    // become 255 - 128 = 127.
    EXPECT_TRUE(near(translucent.pixelColor(2, 2), QColor(255, 127, 127), 2));
}

TEST_F(StyleTest, BorderStaysInsideTheFrameWithItsWidth)
{
    // The border comes after the fill; in the other order the fill would paint over it.
    const auto style =
        Style::chain({SolidFillStyle::make(Qt::white), SolidBorderStyle::make(Qt::black, 2)});
    const QImage image = renderStyle(style, QSize(20, 20));
    EXPECT_EQ(image.pixelColor(0, 10), QColor(Qt::black));
    // A width of 2 takes columns 0 and 1, and column 2 shows the fill again. A line centred on the
    // frame's edge would lose half its width outside and leave column 1 white.
    EXPECT_EQ(image.pixelColor(1, 10), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(2, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(19, 19), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));
}

TEST_F(StyleTest, InsetsMoveTheFrameForTheRestOfTheChainOnly)
{
    // The first and third values act vertically, the second and fourth horizontally. On a 40 by 20
    // canvas the fill therefore keeps columns 10 to 29 and rows 5 to 14, and the checks sit on
    // both sides of those limits.
    const auto style =
        Style::chain({InsetStyle::make(5, 10, 5, 10), SolidFillStyle::make(Qt::green)});
    const QImage image = renderStyle(style, QSize(40, 20));
    EXPECT_EQ(image.pixelColor(9, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(29, 10), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(30, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 4), QColor(Qt::white));
    // Insets and padding count in the size, negative ones shrink it.
    StyleContext context;
    // From an empty size, the insets give 10 + 10 = 20 across and 5 + 5 = 10 down; the fill adds
    // nothing.
    EXPECT_EQ(style->addToSize({}, context), QSizeF(20, 10));
    // 30 - 5 - 6 = 19 across and 30 + 0 - 4 = 26 down.
    const auto negative = InsetStyle::make(0, -5, -4, -6);
    EXPECT_EQ(negative->addToSize(QSizeF(30, 30), context), QSizeF(19, 26));
    // 30 + 12 + 12 = 54 across and 20 + 10 + 9 = 39 down.
    const auto padded = BoxStyle::make(10, 12, 9, 12);
    EXPECT_EQ(padded->addToSize(QSizeF(30, 20), context), QSizeF(54, 39));
}

TEST_F(StyleTest, ShadowIsBlurredAndOffsetUnderTheFill)
{
    // The inset of 10 leaves room around the frame for the shadow to show. The shadow must precede
    // the fill, which would otherwise be darkened by it.
    const auto style = Style::chain({InsetStyle::make(10, 10, 10, 10),
                                     ShadowStyle::make(Qt::black, 4, QPointF(3, 3)),
                                     SolidFillStyle::make(Qt::white)});
    const QImage image = renderStyle(style, QSize(60, 60));
    // The fill hides the shadow inside the frame; below and right of it the shadow shows,
    // fading out with distance (a blur, not a hard copy).
    EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::white));
    // The frame ends at row 49 and the shadow, moved down by 3, at row 52 before blurring. Row 51
    // is thus still deep in shadow, while row 56 lies in the fading part.
    const int close = image.pixelColor(30, 51).red();
    const int far = image.pixelColor(30, 56).red();
    EXPECT_LT(close, 200);
    EXPECT_GT(far, close);
    // Above the frame the offset works against the shadow, so eight rows away nothing is left of
    // it.
    EXPECT_EQ(image.pixelColor(30, 2), QColor(Qt::white));
}

TEST_F(StyleTest, InnerShadowDarkensTheEdgeTowardsTheOffsetAndFadesInside)
{
    const auto style = Style::chain(
        {SolidFillStyle::make(Qt::white), InnerShadowStyle::make(Qt::black, 6, QPointF(1, 1))});
    const QImage image = renderStyle(style, QSize(60, 60));
    const int top = image.pixelColor(30, 0).red();
    // Row 8 is past the blur size of 6 plus the offset of 1, so it must be lighter than the edge.
    // Row 30 is as far from the edges as possible and has to be untouched white.
    const int inside = image.pixelColor(30, 8).red();
    const int middle = image.pixelColor(30, 30).red();
    EXPECT_LT(top, 200);
    EXPECT_GT(inside, top);
    EXPECT_EQ(middle, 255);
    // The offset pushes the shadow down and right: the top edge is darker than the bottom.
    EXPECT_LT(top, image.pixelColor(30, 59).red());
}

TEST_F(StyleTest, TextStylesCombineAndTheLastOneDraws)
{
    // "A colour, then a font" gives red text in the second style's font.
    const auto style = Style::chain({TextStyle::make({}, QColor(Qt::red)),
                                     TextStyle::make(SystemFont::boldSystemFont(20), {})});
    // Row 15 is half way down the canvas and cuts through the upright strokes of the letters.
    const QImage image = renderStyle(style, QSize(100, 30), QStringLiteral("HHHH"));
    int red = 0;
    int other = 0;
    for (int x = 0; x < 100; ++x) {
        const QColor c = image.pixelColor(x, 15);
        // Exact red counts fully covered pixels. Soft red edges over white keep a red value of 255
        // and land in neither count, whereas grey edges from another text colour would land in the
        // second.
        if (c == QColor(Qt::red))
            ++red;
        else if (c != QColor(Qt::white) && c.green() > 60 && c.red() < 200)
            ++other;
    }
    EXPECT_GT(red, 8);
    EXPECT_EQ(other, 0);
    StyleContext context;
    context.text = QStringLiteral("HHHH");
    // The measured width must use the second style's font, although the first style is the chain's
    // head and has none.
    const QSizeF size = style->addToSize({}, context);
    EXPECT_NEAR(size.width(),
                QFontMetricsF(SystemFont::boldSystemFont(20)).horizontalAdvance("HHHH"), 1);
}

TEST_F(StyleTest, TextShrinksToItsMinimumFontSizeAndDrawsItsShadow)
{
    const QFont big = SystemFont::systemFont(20);
    const QFont fitted = TextStyle::fittingFont(QStringLiteral("Messages"), big, 60, 8);
    EXPECT_LT(fitted.pixelSize(), 20);
    EXPECT_GE(fitted.pixelSize(), 8);
    EXPECT_LE(QFontMetricsF(fitted).horizontalAdvance("Messages"), 60);
    // Ten pixels cannot hold the word even at size 8, so the search stops at the minimum and the
    // text is left too wide.
    EXPECT_EQ(TextStyle::fittingFont(QStringLiteral("Messages"), big, 10, 8).pixelSize(), 8);

    // White text on a white fill cannot be seen, so any black pixel in the middle column comes
    // from the shadow. Three letters put a stroke on that column.
    auto text = TextStyle::make(SystemFont::boldSystemFont(20), QColor(Qt::white));
    text->setShadow(QColor(Qt::black), QPointF(0, 2));
    const QImage image =
        renderStyle(Style::chain({SolidFillStyle::make(Qt::white), text}), QSize(60, 30), "III");
    int black = 0;
    for (int y = 0; y < 30; ++y)
        black += image.pixelColor(30, y) == QColor(Qt::black) ? 1 : 0;
    EXPECT_GT(black, 0);
}

TEST_F(StyleTest, ImageStyleDrawsTheContextImageCentredAtItsSize)
{
    QImage square(10, 10, QImage::Format_ARGB32);
    square.fill(Qt::blue);
    // Centre mode keeps the picture's own size: 10 pixels in 80 cover columns 35 to 44, so column
    // 34 is just outside. The 50 by 50 size is what the style reports for layout, even with no
    // image in the context.
    const auto style = ImageStyle::make({}, {}, ImageStyle::ContentMode::Center, QSizeF(50, 50));
    const QImage image = renderStyle(style, QSize(80, 80), {}, square);
    EXPECT_EQ(image.pixelColor(40, 40), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(34, 40), QColor(Qt::white));
    StyleContext context;
    EXPECT_EQ(style->addToSize({}, context), QSizeF(50, 50));

    // No URL and no context image: the default image.
    QImage fallback(4, 4, QImage::Format_ARGB32);
    fallback.fill(Qt::green);
    const QImage defaulted = renderStyle(ImageStyle::make({}, fallback), QSize(8, 8));
    EXPECT_EQ(defaulted.pixelColor(4, 4), QColor(Qt::green));
    // An unknown URL falls back too.
    const QImage unknown =
        renderStyle(ImageStyle::make(QStringLiteral("ftp://x/y.png"), fallback), QSize(8, 8));
    EXPECT_EQ(unknown.pixelColor(4, 4), QColor(Qt::green));

    // Fit takes the smaller scale, min(40/20, 40/10) = 2, giving 40 by 20 with (40 - 20) / 2 = 10
    // above. Fill takes the larger, 4, giving 80 by 40 that starts at (40 - 80) / 2 = -20.
    const QRectF fit = ImageStyle::imageRect(QSizeF(20, 10), QRectF(0, 0, 40, 40),
                                             ImageStyle::ContentMode::ScaleAspectFit);
    EXPECT_EQ(fit, QRectF(0, 10, 40, 20));
    const QRectF fill = ImageStyle::imageRect(QSizeF(20, 10), QRectF(0, 0, 40, 40),
                                              ImageStyle::ContentMode::ScaleAspectFill);
    EXPECT_EQ(fill, QRectF(-20, 0, 80, 40));
}

TEST_F(StyleTest, PartsAreFoundByNameAndNotDrawnByTheChain)
{
    const auto style = Style::chain(
        {PartStyle::make("image", SolidFillStyle::make(Qt::red)), SolidFillStyle::make(Qt::blue)});
    ASSERT_TRUE(style->styleForPart("image"));
    // An unknown part name gives null, so callers have to test the result.
    EXPECT_FALSE(style->styleForPart("title"));
    EXPECT_EQ(renderStyle(style, QSize(4, 4)).pixelColor(2, 2), QColor(Qt::blue));
}

TEST_F(StyleTest, ChainsLinkInOrderAndSkipNulls)
{
    const auto first = ShapeStyle::make(Shape::rectangle());
    const auto second = SolidFillStyle::make(Qt::red);
    // Chaining links the given objects themselves instead of copies: the head is the first style,
    // and its next pointer skips the null entry. An empty list gives a null chain.
    const auto style = Style::chain({first, nullptr, second});
    EXPECT_EQ(style.get(), first.get());
    EXPECT_EQ(first->next().get(), second.get());
    EXPECT_FALSE(Style::chain({}));
    EXPECT_EQ(style->firstStyleOfType<SolidFillStyle>(), second.get());
}

TEST_F(StyleTest, SystemFontIsTheFixedSansFamilyAtPixelSizes)
{
    ASSERT_TRUE(SystemFont::isAvailable());
    // QFontInfo reports the font really in use, while QFont only repeats what was asked for, so a
    // silent substitution shows up here. A pixel size of 14 also proves that the font was not set
    // in points, for which pixelSize() is -1.
    const QFont font = SystemFont::systemFont(14);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_TRUE(SystemFont::boldSystemFont(14).bold());
    EXPECT_TRUE(SystemFont::italicSystemFont(11).italic());
    // DejaVu Sans at 16 pixels is 19 pixels high (ascent 15 + descent 4).
    EXPECT_EQ(qRound(QFontMetricsF(SystemFont::systemFont(16)).height()), 19);
}
