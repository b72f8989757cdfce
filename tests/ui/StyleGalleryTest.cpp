// Draws every styled widget of the style layer into one gallery and saves it under the build
// folder (screenshots/styles.png) for a person to look at.

#include "platform/ui/controls/UnderlinedButton.h"
#include "platform/ui/styles/BoxStyle.h"
#include "platform/ui/styles/InnerShadowStyle.h"
#include "platform/ui/styles/InsetStyle.h"
#include "platform/ui/styles/LinearGradientFillStyle.h"
#include "platform/ui/styles/ShadowStyle.h"
#include "platform/ui/styles/ShapeStyle.h"
#include "platform/ui/styles/SolidBorderStyle.h"
#include "platform/ui/styles/SolidFillStyle.h"
#include "platform/ui/styles/StretchableImage.h"
#include "platform/ui/styles/StyleSheet.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/styles/StyledLabel.h"
#include "platform/ui/styles/StyledView.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/styles/TextStyle.h"
#include "platform/ui/text/StyledTextLabel.h"
#include "tests/support/Screenshots.h"

#include "tests/support/TempEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

namespace {

// The test installs this as the global sheet, so its widgets find both names here: the three
// "Send" buttons use "primaryButton:" and the span class in the HTML text uses "matchingText". The
// toolbar and launcher buttons use names that are not registered here and come from the base
// class.
class GallerySheet : public StyleSheet
{
public:
    GallerySheet()
    {
        registerStyle("matchingText", [](ControlState) {
            return Style::chain(
                {ShapeStyle::make(Shape::rectangle()), SolidFillStyle::make(Qt::yellow)});
        });
        // The builder calls a member function, so it holds a pointer to this sheet and must not be
        // called after the sheet is gone.
        registerStyle("primaryButton:", [this](ControlState state) {
            return toolbarButtonForState(state, Shape::roundedRectangle(10), QColor(229, 126, 0),
                                         SystemFont::systemFont(15));
        });
    }
};

// A bubble picture drawn in code: rounded, with a darker rim, for the 9-slice sample.
QImage bubblePicture()
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first; this also keeps the corners
    // outside the rounding transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(80, 140, 60), 2));
    painter.setBrush(QColor(170, 230, 140));
    // The pen is 2 wide and centred on the outline, so the inset of 1 keeps the whole rim inside
    // the picture: it covers 0 to 2 on the left and 38 to 40 on the right.
    painter.drawRoundedRect(QRectF(1, 1, 38, 38), 12, 12);
    return image;
}

// Paints a stretchable image over its whole bounds.
class StretchView : public QWidget
{
public:
    using QWidget::QWidget;
    // Starts as a null image. Assigning it schedules no repaint, so it has to be set before the
    // page is grabbed.
    StretchableImage image;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        image.draw(painter, QRectF(rect()));
    }
};

} // namespace

class StyleGalleryTest : public TempEnvironment
{
protected:
    void TearDown() override
    {
        // The sheet is global to the process, so one left installed would change the styles that
        // later tests see. The page is a local of the test body and is already destroyed by now.
        StyleSheet::resetForTesting();
        TempEnvironment::TearDown();
    }
};

TEST_F(StyleGalleryTest, SavesAScreenshotOfEveryStyledWidget)
{
    // Goes first, so that each style name used below is looked up in this sheet.
    StyleSheet::setGlobalStyleSheet(std::make_shared<GallerySheet>());
    // The page is never shown; grab() renders it at the end. It lives on the stack and owns the
    // widgets created with it as parent, so nothing here is deleted by hand.
    QWidget page;
    page.resize(320, 480);
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor(230, 233, 238));
    page.setPalette(palette);

    auto *container = new StyledView(&page);
    container->setGeometry(10, 10, 140, 70);
    // The order of the chain matters: the shape comes first for the later styles to fill and
    // outline, and the border comes after the fill, so the rim keeps its own colour over the
    // half-transparent black.
    container->setStyleChain(
        Style::chain({ShapeStyle::make(Shape::roundedRectangle(10.5)),
                      SolidFillStyle::make(QColor::fromRgbF(0, 0, 0, 0.5f)),
                      InnerShadowStyle::make(QColor::fromRgbF(0, 0, 0, 0.5f), 6, QPointF(1, 1)),
                      SolidBorderStyle::make(QColor(122, 193, 66), 2)}));

    auto *box = new StyledView(&page);
    box->setGeometry(170, 10, 140, 70);
    box->setStyleChain(
        Style::chain({ShapeStyle::make(Shape::roundedRectangle(10)), InsetStyle::make(6, 6, 8, 8),
                      ShadowStyle::make(Qt::gray, 2, QPointF(1, 1)), SolidFillStyle::make(Qt::cyan),
                      SolidBorderStyle::make(Qt::gray, 1)}));

    auto *bar = new StyledView(&page);
    bar->setGeometry(0, 90, 320, 30);
    // Both colours have an alpha of 191 out of 255, about three quarters, so the page's background
    // tints the bar.
    bar->setStyleChain(Style::chain(
        {ShapeStyle::make(Shape::roundedRectangle(0, 0, 8, 8)),
         LinearGradientFillStyle::make(QColor(145, 30, 30, 191), QColor(30, 125, 243, 191))}));

    auto *bubble = new StyledView(&page);
    bubble->setGeometry(10, 130, 140, 60);
    bubble->setStyleChain(Style::chain(
        {ShapeStyle::make(Shape::speechBubble(10, Shape::Side::Bottom, 30, QSizeF(14, 10))),
         SolidFillStyle::make(Qt::white), SolidBorderStyle::make(QColor(120, 120, 120), 1)}));

    auto *stretch = new StretchView(&page);
    stretch->setGeometry(170, 130, 140, 60);
    // The caps of 20 are wider than the corner, which ends 13 pixels in (1 of inset plus a radius
    // of 12), so the rounding is never stretched.
    stretch->image = StretchableImage(bubblePicture(), 20, 20);

    // The states are reached through the widget's own properties, setDown() and setEnabled(), with
    // no mouse event; Normal needs neither.
    const ControlState states[] = {ControlState::Normal, ControlState::Highlighted,
                                   ControlState::Disabled};
    int x = 10;
    for (ControlState state : states) {
        auto *button = new StyledButton(&page);
        button->setStylesWithSelector("primaryButton:");
        button->setTitleForState("Send", ControlState::Normal);
        button->setGeometry(x, 200, 90, 36);
        if (state == ControlState::Highlighted)
            button->setDown(true);
        if (state == ControlState::Disabled)
            button->setEnabled(false);
        // The buttons start at 10, 110 and 210 with a width of 90, which leaves gaps of 10 and
        // ends at 300 on the 320 wide page.
        x += 100;
    }
    auto *toolbar = new StyledButton(&page);
    toolbar->setStylesWithSelector("toolbarButton:");
    toolbar->setTitleForState("Select All", ControlState::Normal);
    toolbar->move(10, 246);
    // Comes after the style and the title, since the fitting size depends on both.
    toolbar->sizeToFit();

    auto *launcher = new StyledButton(&page);
    launcher->setStylesWithSelector("launcherButton:");
    QImage icon(57, 57, QImage::Format_ARGB32);
    icon.fill(QColor(60, 120, 200));
    launcher->setImageForState(icon, ControlState::Normal);
    launcher->setTitleForState("Themes", ControlState::Normal);
    launcher->setGeometry(220, 246, 80, 80);

    auto *label = new StyledLabel(&page);
    label->setFont(SystemFont::italicSystemFont(11));
    label->setText("140");
    label->setStyleChain(
        TextStyle::make(SystemFont::italicSystemFont(11), QColor(Qt::black), Qt::AlignCenter));
    label->setGeometry(10, 290, 60, 20);

    auto *underlined = new UnderlinedButton(&page);
    underlined->setText("Terms of use");
    underlined->setGeometry(80, 290, 130, 24);

    auto *styled = new StyledTextLabel(&page);
    styled->setFont(SystemFont::systemFont(16));
    styled->setBackgroundColor(Qt::white);
    styled->setContentInset(QMarginsF(8, 6, 8, 6));
    styled->setGeometry(10, 340, 300, 100);
    // One string covers several cases: nested tags, a class looked up in the style sheet, a bare
    // web address without an anchor tag, and escaped characters that must appear as text.
    styled->setHtml("Hello <b>bold</b> and <i>italic</i>, a <span "
                    "class=\"matchingText\">match</span> and a link http://example.com/page "
                    "&amp; &lt;escaped&gt; text.");
    // Comes last, once the font, the insets and the text that decide the size are set.
    styled->sizeToFit();

    // The checks below use page coordinates as pixel positions, which agree only at a device pixel
    // ratio of 1.
    const QImage shot = page.grab().toImage();
    // Saved before the colours are checked, so a picture is there to look at even when a check
    // fails.
    ASSERT_TRUE(saveScreenshot(shot, "styles"));
    // The gallery holds what it claims: the container's rim and the cyan box are drawn.
    EXPECT_EQ(shot.pixelColor(80, 11), QColor(122, 193, 66));
    // This is point (70, 35) of the box, its centre, clear of the insets, shadow and border. The
    // rim was read at (70, 1) of the container, in the second row of its 2 wide border and far
    // from the corners.
    EXPECT_EQ(shot.pixelColor(240, 45), QColor(Qt::cyan));
}
