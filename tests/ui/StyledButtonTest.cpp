/*
 * Checks that buttons, views and labels paint the style chains they are given, either directly or
 * by a selector looked up in the global style sheet. The fixture installs a sheet of plain colours
 * before each test and removes it afterwards, so the colour of one pixel tells which style was
 * chosen. Tests change a widget's state, grab it into an image and read pixels; places that
 * nothing painted have alpha 0. Expected sizes are worked out from the font's metrics plus the
 * style's padding.
 */
#include "StyleRendering.h"

#include "platform/ui/controls/UnderlinedButton.h"
#include "platform/ui/styles/SolidFillStyle.h"
#include "platform/ui/styles/StyleSheet.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/styles/StyledLabel.h"
#include "platform/ui/styles/StyledView.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/styles/TextStyle.h"

#include "tests/support/TempEnvironment.h"

#include "MouseEvents.h"

namespace {

// Gives states distinct fills so that they can be told apart by colour. It registers just two
// names; "launcherButton:", used further down, has to come from StyleSheet itself.
class StateSheet : public StyleSheet
{
public:
    StateSheet()
    {
        // The return type is spelled out because the branches return both style pointers and
        // nullptr, from which a lambda cannot deduce one type.
        registerStyle("stateButton:", [](ControlState state) -> std::shared_ptr<Style> {
            switch (state) {
            case ControlState::Normal:
                return SolidFillStyle::make(Qt::red);
            case ControlState::Highlighted:
                return SolidFillStyle::make(Qt::green);
            case ControlState::Disabled:
                return SolidFillStyle::make(Qt::gray);
            // A null style is the case under test: the button then has to draw with the Normal
            // style.
            case ControlState::Selected:
                return nullptr;
            }
            return nullptr;
        });
        registerStyle("box", [](ControlState) { return SolidFillStyle::make(Qt::blue); });
    }
};

// Grabbing renders the widget without showing it. The centre is taken from the image's size, not
// the widget's, so it stays right when the device pixel ratio makes the image larger.
QColor middle(QWidget &widget)
{
    const QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class StyledButtonTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        StyleSheet::setGlobalStyleSheet(std::make_shared<StateSheet>());
    }
    void TearDown() override
    {
        // The sheet is global and would otherwise still be in place for the next test. It is
        // dropped before the base class tears down, in reverse order of SetUp.
        StyleSheet::resetForTesting();
        TempEnvironment::TearDown();
    }
};

TEST_F(StyledButtonTest, EachControlStatePicksItsStyleAndFallsBackToNormal)
{
    StyledButton button;
    button.setStylesWithSelector("stateButton:");
    button.resize(40, 20);
    EXPECT_EQ(button.state(), ControlState::Normal);
    EXPECT_EQ(middle(button), QColor(Qt::red));

    // setDown() gives the pressed look without a mouse event. It is undone below so that the
    // selected state is checked by itself.
    button.setDown(true);
    EXPECT_EQ(button.state(), ControlState::Highlighted);
    EXPECT_EQ(middle(button), QColor(Qt::green));
    button.setDown(false);

    // Selected has no style of its own: the normal one draws.
    button.setSelected(true);
    EXPECT_EQ(button.state(), ControlState::Selected);
    EXPECT_EQ(middle(button), QColor(Qt::red));

    // Disabled wins over selected.
    button.setEnabled(false);
    // The button is still selected at this point, so this checks the order of precedence and not
    // just the disabled state.
    EXPECT_EQ(button.state(), ControlState::Disabled);
    EXPECT_EQ(middle(button), QColor(Qt::gray));
}

TEST_F(StyledButtonTest, PressingHighlightsAndClicks)
{
    StyledButton button;
    button.setStylesWithSelector("stateButton:");
    button.resize(40, 20);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    pressMouse(&button, QPoint(20, 10));
    EXPECT_EQ(button.state(), ControlState::Highlighted);
    // The release falls inside the button, which is what makes a click of it; the state must also
    // be back to Normal.
    releaseMouse(&button, QPoint(20, 10));
    EXPECT_EQ(button.state(), ControlState::Normal);
    EXPECT_EQ(clicks, 1);
}

TEST_F(StyledButtonTest, TitlesPerStateAndSizeToFitFollowTheStyle)
{
    StyledButton button;
    button.setTitleForState("Send", ControlState::Normal);
    button.setTitleForState("Sending", ControlState::Disabled);
    // Highlighted has no title of its own and uses the Normal one, as styles do.
    EXPECT_EQ(button.titleForState(ControlState::Highlighted), "Send");
    EXPECT_EQ(button.titleForState(ControlState::Disabled), "Sending");

    // This chain is set directly, without a selector, and only for Normal.
    const auto sheet = StyleSheet::globalStyleSheet();
    button.setStyleForState(
        sheet->toolbarButtonForState(ControlState::Normal, Shape::roundedRectangle(10),
                                     QColor(229, 126, 0), SystemFont::systemFont(15)),
        ControlState::Normal);
    button.sizeToFit();
    const QFontMetricsF metrics(SystemFont::systemFont(15));
    // Text plus the toolbar button's padding of 12 left and right, 6 top and bottom.
    EXPECT_EQ(button.width(), int(std::ceil(metrics.horizontalAdvance("Send") + 24)));
    // The line height is rounded up before the padding is added, then the sum again: a line of
    // 17.2 would give 18 + 12 = 30. The width is rounded once, after adding its 24.
    EXPECT_EQ(button.height(), int(std::ceil(std::ceil(metrics.height()) + 12)));
}

TEST_F(StyledButtonTest, LauncherButtonDrawsItsIconAboveTheTitle)
{
    StyledButton button;
    button.setStylesWithSelector("launcherButton:");
    QImage icon(57, 57, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    button.setImageForState(icon, ControlState::Normal);
    button.setTitleForState("Themes", ControlState::Normal);
    // The 57-pixel icon leaves 23 of the 80 rows for the title and any padding, so row 30 falls on
    // the icon and row 72 below it.
    button.resize(80, 80);
    const QImage shot = button.grab().toImage();
    EXPECT_EQ(shot.pixelColor(40, 30), QColor(Qt::blue));
    // The title line at the bottom carries ink but no icon colour.
    bool titleInk = false;
    for (int x = 0; x < 80; ++x) {
        const QColor c = shot.pixelColor(x, 72);
        EXPECT_NE(c, QColor(Qt::blue));
        // Any alpha above 0 counts as ink, so the check does not depend on the title's colour.
        titleInk = titleInk || c.alpha() > 0;
    }
    EXPECT_TRUE(titleInk);
}

TEST_F(StyledButtonTest, StyledViewAndLabelDrawTheirChains)
{
    StyledView view;
    view.setStyleWithSelector("box");
    view.resize(30, 30);
    EXPECT_EQ(middle(view), QColor(Qt::blue));
    // An unknown selector clears the chain instead of keeping the previous one, and the view then
    // paints nothing.
    view.setStyleWithSelector("missing");
    EXPECT_FALSE(view.styleChain());
    EXPECT_EQ(view.grab().toImage().pixelColor(15, 15).alpha(), 0);

    StyledLabel label;
    label.setFont(SystemFont::systemFont(14));
    label.setText("Hello");
    // The text style has no font, so the label's own must be used both for measuring and for
    // drawing. The fill adds no padding, which makes the width exactly that of the text.
    label.setStyleChain(Style::chain(
        {SolidFillStyle::make(Qt::white), TextStyle::make({}, QColor(Qt::red), Qt::AlignLeft)}));
    label.sizeToFit();
    const QFontMetricsF metrics(SystemFont::systemFont(14));
    EXPECT_EQ(label.width(), int(std::ceil(metrics.horizontalAdvance("Hello"))));
    const QImage shot = label.grab().toImage();
    // The whole image is searched, because where a stroke covers a pixel completely depends on the
    // font.
    bool red = false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            red = red || shot.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(red);
}

TEST_F(StyledButtonTest, UnderlinedButtonUnderlinesItsTitleOnlyAndHighlightsWhenPressed)
{
    UnderlinedButton button;
    button.setText("Terms");
    button.setTitleColor(QColor(0, 0, 255));
    button.setHighlightedTitleColor(QColor(255, 0, 0));
    button.resize(200, 30);
    const QRectF title = button.titleRect();
    // The title is centred, so there is enough clear room beside it for the samples taken 5 pixels
    // outside its edges.
    EXPECT_GT(title.left(), 50);
    const QImage shot = button.grab().toImage();
    // One row under the text is blue across the title and clear beside it.
    int lineRow = -1;
    // The search starts at the middle of the title and stops at the first row that is blue both at
    // the centre and at the left edge. Asking for both keeps a single letter stroke from passing
    // as the line.
    for (int y = int(title.center().y()); y < 30 && lineRow < 0; ++y)
        if (shot.pixelColor(int(title.center().x()), y) == QColor(0, 0, 255) &&
            shot.pixelColor(int(title.left()) + 1, y) == QColor(0, 0, 255))
            lineRow = y;
    // Without a match the row is still -1, which must not be used as a coordinate below.
    ASSERT_GE(lineRow, 0);
    EXPECT_EQ(shot.pixelColor(int(title.right()) - 1, lineRow), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(int(title.left()) - 5, lineRow).alpha(), 0);
    EXPECT_EQ(shot.pixelColor(int(title.right()) + 5, lineRow).alpha(), 0);
    button.setDown(true);
    // The same row is read again, so the line has to change colour along with the title.
    EXPECT_EQ(button.grab().toImage().pixelColor(int(title.center().x()), lineRow),
              QColor(255, 0, 0));
}
