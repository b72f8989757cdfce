/*
 * Checks how a style sheet turns names into style chains: lookups with and without a state,
 * replacement of the global sheet, and builders whose result depends on a tint or a control state.
 * Chains are judged by whether they are null, by the style types found in them, or by rendering
 * them on a white canvas and reading single pixels. The global sheet is shared by the whole
 * process, so the fixture resets it before and after each test. Tests that need only one sheet
 * build it on the stack and ask it directly, without installing it.
 */
#include "StyleRendering.h"

#include "platform/ui/styles/ImageStyle.h"
#include "platform/ui/styles/LinearGradientFillStyle.h"
#include "platform/ui/styles/PartStyle.h"
#include "platform/ui/styles/ShapeStyle.h"
#include "platform/ui/styles/SolidBorderStyle.h"
#include "platform/ui/styles/SolidFillStyle.h"
#include "platform/ui/styles/StyleSheet.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/styles/TextStyle.h"

#include "tests/support/TempEnvironment.h"

namespace {

// An application sheet as a subclass would write one: its own names, an overridden framework
// colour, and a value that changes between calls (as a theme does).
class AppSheet : public StyleSheet
{
public:
    AppSheet()
    {
        // The name has no colon, so the builder ignores the state it is handed.
        registerStyle("matchingText", [](ControlState) {
            return Style::chain(
                {ShapeStyle::make(Shape::rectangle()), SolidFillStyle::make(Qt::yellow)});
        });
        registerStyle("primaryButton:", [this](ControlState state) {
            return toolbarButtonForState(state, Shape::roundedRectangle(10), QColor(229, 126, 0),
                                         SystemFont::systemFont(15));
        });
        // The return type is spelled out because the two returns, nullptr and a shared pointer,
        // would otherwise give the lambda conflicting types.
        registerStyle("embossedButton:", [](ControlState state) -> std::shared_ptr<Style> {
            // Answering null is how a builder says that a state has no style; here Disabled and
            // Selected end up so.
            if (state != ControlState::Normal && state != ControlState::Highlighted)
                return nullptr;
            return SolidFillStyle::make(state == ControlState::Normal ? Qt::white : Qt::gray);
        });
    }
    QColor navigationBarTintColor() const override { return tint; }
    // Public and changeable, so that a test can switch the theme between two calls on the same
    // sheet.
    QColor tint = QColor(0, 64, 82);
};

} // namespace

class StyleSheetTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        // Clears a sheet that an earlier test in the same process may have left installed; the
        // first test relies on starting from the default.
        StyleSheet::resetForTesting();
    }
    void TearDown() override
    {
        StyleSheet::resetForTesting();
        TempEnvironment::TearDown();
    }
};

TEST_F(StyleSheetTest, GlobalSheetIsTheDefaultUntilOneIsInstalled)
{
    const auto plain = StyleSheet::globalStyleSheet();
    ASSERT_TRUE(plain);
    // The default sheet is kept between calls, not built anew for each one.
    EXPECT_EQ(StyleSheet::globalStyleSheet(), plain);
    EXPECT_EQ(plain->linkTextColor(), QColor(0, 0, 255));
    EXPECT_EQ(plain->highlightedTextColor(), QColor(Qt::white));
    EXPECT_EQ(plain->font().pixelSize(), 14);
    EXPECT_TRUE(plain->tableErrorTextColor().isValid());
    EXPECT_TRUE(plain->groupedTableBackgroundColor().isValid());
    EXPECT_FALSE(plain->styleWithSelector("matchingText"));

    auto app = std::make_shared<AppSheet>();
    StyleSheet::setGlobalStyleSheet(app);
    EXPECT_EQ(StyleSheet::globalStyleSheet(), app);
    EXPECT_TRUE(StyleSheet::globalStyleSheet()->styleWithSelector("matchingText"));
    // Null brings back a default sheet rather than leaving none, so callers can use the result
    // without a check. The test still holds `app`, so its address cannot be reused and the
    // comparison below is meaningful.
    StyleSheet::setGlobalStyleSheet(nullptr);
    EXPECT_NE(StyleSheet::globalStyleSheet(), app);
    EXPECT_FALSE(StyleSheet::globalStyleSheet()->styleWithSelector("matchingText"));
}

TEST_F(StyleSheetTest, LookupByNameWithStateAnswersNullForUnstyledStatesAndNames)
{
    AppSheet sheet;
    EXPECT_FALSE(sheet.styleWithSelector("noSuchStyle"));
    // The colon is part of the name: adding it to a name registered without one finds nothing.
    EXPECT_FALSE(sheet.styleWithSelector("matchingText:"));
    EXPECT_TRUE(sheet.styleWithSelector("embossedButton:", ControlState::Normal));
    EXPECT_TRUE(sheet.styleWithSelector("embossedButton:", ControlState::Highlighted));
    EXPECT_FALSE(sheet.styleWithSelector("embossedButton:", ControlState::Disabled));
    EXPECT_FALSE(sheet.styleWithSelector("embossedButton:", ControlState::Selected));
    // A name without the colon takes no state.
    EXPECT_TRUE(sheet.styleWithSelector("matchingText", ControlState::Disabled));
    // Every call builds a fresh chain.
    EXPECT_NE(sheet.styleWithSelector("matchingText"), sheet.styleWithSelector("matchingText"));
}

TEST_F(StyleSheetTest, ToolbarButtonFollowsTheTintAndDarkensWhenHighlighted)
{
    AppSheet sheet;
    const QImage normal =
        renderStyle(sheet.styleWithSelector("primaryButton:", ControlState::Normal), {100, 40});
    const QImage highlighted = renderStyle(
        sheet.styleWithSelector("primaryButton:", ControlState::Highlighted), {100, 40});
    const QImage disabled =
        renderStyle(sheet.styleWithSelector("primaryButton:", ControlState::Disabled), {100, 40});
    // Rounded corners, the tint at the bottom of the normal gradient, lighter at the top.
    EXPECT_EQ(normal.pixelColor(0, 0), QColor(Qt::white));
    // Row 37 of 40 is close to the end of the gradient but not at it, hence the tolerance of 8.
    // Column 50 stays clear of the rounded corners.
    EXPECT_TRUE(near(normal.pixelColor(50, 37), QColor(229, 126, 0), 8));
    // Green shows the lightening best: the tint's red is 229 and has little room to rise, while
    // its green is only 126.
    EXPECT_GT(normal.pixelColor(50, 2).green(), normal.pixelColor(50, 37).green());
    // Highlighted is darker, disabled is greyer (its channels closer together).
    EXPECT_LT(highlighted.pixelColor(50, 20).red(), normal.pixelColor(50, 20).red() - 30);
    const QColor grey = disabled.pixelColor(50, 20);
    const QColor tinted = normal.pixelColor(50, 20);
    // Red minus blue measures how colourful the pixel is: the pure tint gives 229 - 0 = 229, a
    // neutral grey gives 0.
    EXPECT_LT(grey.red() - grey.blue(), tinted.red() - tinted.blue());

    // The default toolbar button follows the navigation-bar tint, even after it changes.
    sheet.tint = QColor(200, 0, 0);
    // The same sheet object is asked again, so this fails if the tint is read once at construction
    // instead of on each call.
    const QImage red = renderStyle(sheet.toolbarButton(ControlState::Normal), {80, 30});
    EXPECT_TRUE(near(red.pixelColor(40, 27), QColor(200, 0, 0), 12));
    const auto chain = sheet.styleWithSelector("toolbarButton:", ControlState::Normal);
    // The && stops at a null chain before it is used, and the assertion guards the dereference in
    // the next line.
    ASSERT_TRUE(chain && chain->firstStyleOfType<ShapeStyle>());
    EXPECT_DOUBLE_EQ(chain->firstStyleOfType<ShapeStyle>()->shape().topLeftRadius(), 4.5);
}

TEST_F(StyleSheetTest, LauncherButtonHoldsTheImagePartForTheSameState)
{
    // A plain sheet is enough, since the launcher styles belong to the base class.
    StyleSheet sheet;
    for (ControlState state : {ControlState::Normal, ControlState::Highlighted}) {
        const auto button = sheet.styleWithSelector("launcherButton:", state);
        ASSERT_TRUE(button);
        // The icon's style is not a link of the button's own chain to be found by type; it is
        // fetched by its part name and has a chain of its own.
        const auto image = button->styleForPart("image");
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->firstStyleOfType<ImageStyle>());
        ASSERT_TRUE(button->firstStyleOfType<TextStyle>());
        EXPECT_EQ(button->firstStyleOfType<TextStyle>()->minimumFontSize(), 8);
    }
    // The highlighted icon is darkened over the picture.
    QImage icon(57, 57, QImage::Format_ARGB32);
    // White makes any darkening measurable: the pressed icon must fall from 255 to below 200.
    icon.fill(Qt::white);
    const QImage normal =
        renderStyle(sheet.launcherButtonImage(ControlState::Normal), {57, 57}, {}, icon);
    const QImage pressed =
        renderStyle(sheet.launcherButtonImage(ControlState::Highlighted), {57, 57}, {}, icon);
    EXPECT_EQ(normal.pixelColor(28, 28), QColor(Qt::white));
    // Pixel (28, 28) is the exact centre of the 57 x 57 icon, drawn on a canvas of the same size.
    EXPECT_LT(pressed.pixelColor(28, 28).red(), 200);
}
