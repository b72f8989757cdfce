/*
 * Checks small widgets by drawing them into an image and looking at single pixels, and checks the
 * action sheet controller by recording its callbacks. Drawing goes over a magenta backdrop that
 * none of the tested colours use, so a pixel still magenta was not painted. The toolbar and image
 * view tests also draw the framework's own class as a control, which shows that the sampled spot
 * would be painted otherwise. The sheet tests show a sheet in the application window, press a
 * button in code and read what the delegate or the URL map received.
 */
#include "ScreenFixture.h"

#include "Classes/shell/screens/AppActionSheetController.h"
#include "Classes/shell/screens/AppImageView.h"
#include "Classes/shell/screens/UIToolbarExt.h"
#include "Classes/shell/screens/UIUnderlinedButton.h"
#include "platform/ui/styles/SystemFont.h"

#include <QPainter>

#include <cmath>

namespace {

// Draws `widget` over a magenta backdrop and answers the picture.
QImage renderOverBackdrop(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    // DrawChildren without DrawWindowBackground leaves out the widget's own window background,
    // which would otherwise cover the magenta everywhere.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The rows in which at least `minimum` pixels have exactly `color`.
QList<int> rowsWithColor(const QImage &image, const QColor &color, int minimum)
{
    // Exact equality leaves out the blended pixels at the edges of letters and lines, and
    // `minimum` leaves out rows that merely cross a few strokes of the text.
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)) == color ? 1 : 0;
        if (count >= minimum)
            rows.append(y);
    }
    return rows;
}

// Logs each appearance callback with its animated flag and the state of the sheet at that moment.
// "will 1 sheet 0" means animated and no sheet yet; in the did callback the sheet must exist and
// also be showing to count as 1.
class RecordingSheetController : public AppActionSheetController
{
public:
    using AppActionSheetController::AppActionSheetController;
    QStringList log;

protected:
    void viewWillAppear(bool animated) override
    {
        log.append(u"will %1 sheet %2"_s.arg(animated).arg(actionSheet() ? 1 : 0));
    }
    void viewDidAppear(bool animated) override
    {
        log.append(u"did %1 sheet %2"_s.arg(animated).arg(
            actionSheet() && actionSheet()->isShowing() ? 1 : 0));
    }
};

// Records title, button index and URL of each dismissal. The answer it returns, `opens`, decides
// whether the controller goes on to open the button's URL.
class RecordingSheetDelegate : public AppActionSheetControllerDelegate
{
public:
    bool actionSheetControllerDidDismissWithButtonIndex(AppActionSheetController *controller,
                                                        int buttonIndex,
                                                        const QString &URL) override
    {
        dismissals.append(u"%1 %2 %3"_s.arg(controller->title()).arg(buttonIndex).arg(URL));
        return opens;
    }
    QStringList dismissals;
    bool opens = false;
};

} // namespace

class SmallWidgetsTest : public ScreenFixture
{
};

TEST_F(SmallWidgetsTest, ToolbarExtDrawsNoBarUnlikeTheFrameworkToolbar)
{
    // Samples close to the corner while the bar has no items, so the bar's own background is the
    // one thing that could colour the pixel.
    const auto sampleCorner = [](Toolbar &bar) {
        bar.resize(96, 44);
        bar.setTintColor(QColor(0, 64, 82));
        return QColor(renderOverBackdrop(&bar).pixel(2, 2));
    };
    QObject itemOwner; // outlives the bars, as a screen owns its items
    Toolbar plain;
    UIToolbarExt transparent;
    EXPECT_NE(sampleCorner(plain), QColor(Qt::magenta));
    EXPECT_EQ(sampleCorner(transparent), QColor(Qt::magenta));

    // Its items still draw.
    auto *done = BarButtonItem::systemItem(BarButtonItem::SystemItem::Done, &itemOwner);
    transparent.setItems({done});
    // Shown first, so that the layout has given the button its place before its centre is sampled.
    transparent.show();
    const QImage image = renderOverBackdrop(&transparent);
    QWidget *button = transparent.widgetForItem(done);
    ASSERT_TRUE(button);
    const QPoint centre = button->geometry().center();
    EXPECT_NE(QColor(image.pixel(centre)), QColor(Qt::magenta));
}

TEST_F(SmallWidgetsTest, AppImageViewHoldsNoPicture)
{
    AppImageView view;
    view.resize(20, 20);
    QImage given(20, 20, QImage::Format_ARGB32);
    given.fill(Qt::green);
    // Three ways to give the view a picture, of which none may leave an image in it or paint
    // anything.
    view.setImage(given);
    view.setDefaultImage(given);
    view.setUrlPath(u"bundle://other.png"_s);
    EXPECT_TRUE(view.image().isNull());
    const QImage drawn = renderOverBackdrop(&view);
    EXPECT_EQ(QColor(drawn.pixel(10, 10)), QColor(Qt::magenta));

    // The framework's image view, given the same, shows it.
    URLImageView plain;
    plain.resize(20, 20);
    plain.setImage(given);
    EXPECT_EQ(QColor(renderOverBackdrop(&plain).pixel(10, 10)), QColor(Qt::green));
}

TEST_F(SmallWidgetsTest, UnderlineRunsUnderTheTitleFivePointsBelowItsDescenders)
{
    // The factory makes a new button on each call and the caller owns it, hence the unique_ptr and
    // the comparison with a second one.
    std::unique_ptr<UIUnderlinedButton> button(UIUnderlinedButton::underlinedButton());
    ASSERT_TRUE(button);
    std::unique_ptr<UIUnderlinedButton> other(UIUnderlinedButton::underlinedButton());
    EXPECT_NE(button.get(), other.get());

    const QColor red(255, 0, 0);
    button->setFont(SystemFont::systemFont(14));
    button->setText(u"I Already Have One"_s);
    button->setTitleColor(red);
    button->resize(240, 40);
    const QRectF title = button->titleRect();
    const QFontMetricsF metrics(button->font());
    // Bottom of the title less the descent, plus 5. With a top of 10, a height of 20 and a descent
    // of 4 the line is expected at 10 + 20 - 4 + 5 = 31.
    const qreal expectedY = title.top() + title.height() - metrics.descent() + 5;

    const QImage image = renderOverBackdrop(button.get());
    // Only the underline fills most of the title's width in the title colour.
    const QList<int> rows = rowsWithColor(image, red, int(title.width() * 0.9));
    ASSERT_EQ(rows.size(), 1) << "rows " << rows.size();
    // One pixel of tolerance, because the expected place is fractional and a row is a whole
    // number.
    EXPECT_LE(std::abs(rows.first() - expectedY), 1.0);
    // The framework's own underline sits a few points higher, next to the baseline.
    EXPECT_GT(rows.first() - (title.top() + metrics.ascent()), 3.0);

    // From the title's left edge to its right edge.
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (QColor(image.pixel(x, rows.first())) == red) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_LE(std::abs(left - title.left()), 1.0);
    EXPECT_LE(std::abs(right - title.right()), 1.5);

    // While pressed, line and title take the highlighted colour.
    const QColor blue(0, 0, 255);
    button->setHighlightedTitleColor(blue);
    button->setDown(true);
    // Compared with the rows found before: pressing changes the colour and must not move the line.
    EXPECT_EQ(rowsWithColor(renderOverBackdrop(button.get()), blue, int(title.width() * 0.9)),
              rows);
}

TEST_F(SmallWidgetsTest, ActionSheetControllerShowsItsSheetBetweenTheAppearanceCallbacks)
{
    ApplicationWindow &window = shownWindow();
    RecordingSheetDelegate delegate;
    RecordingSheetController controller(u"Message"_s, &delegate);
    // Adding a button returns its index, counted from 0 in the order of adding. The cancel button
    // takes part in the same count and gets 2 here.
    EXPECT_EQ(controller.addButtonWithTitle(u"Copy"_s), 0);
    EXPECT_EQ(controller.addButtonWithTitle(u"Forward"_s, u"tt://forward"_s), 1);
    EXPECT_EQ(controller.addCancelButtonWithTitle(u"Cancel"_s), 2);

    controller.showInView(window.contentArea(), true);
    // The sheet does not exist yet in the first callback and is already showing in the second.
    EXPECT_EQ(controller.log, (QStringList{u"will 1 sheet 0"_s, u"did 1 sheet 1"_s}));
    ActionSheet *sheet = controller.actionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), u"Message"_s);
    EXPECT_EQ(sheet->numberOfButtons(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), u"Forward"_s);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    EXPECT_EQ(ActionSheet::visibleActionSheet(), sheet);

    // Stands in for a tap. The delegate gets the index and the URL that was given with that
    // button.
    sheet->pressButton(1);
    EXPECT_EQ(delegate.dismissals, QStringList{u"Message 1 tt://forward"_s});
}

TEST_F(SmallWidgetsTest, ActionSheetButtonUrlOpensOnlyWhenTheDelegateSaysSo)
{
    shownWindow();
    int opened = 0;
    // Registered under `this` in the map of the shared Navigator, so the end of the test has to
    // remove it; the lambda refers to a local counter.
    Navigator::sharedInstance().urlMap().fromObjectOperation(
        this, u"tt://forward"_s, nullptr, [&](const QVariantMap &) { ++opened; });

    RecordingSheetDelegate delegate;
    // The refusing round comes first: `opened` must still be 0 after it and becomes 1 in the
    // second round, so the order carries the expected numbers.
    for (bool opens : {false, true}) {
        SCOPED_TRACE(opens);
        delegate.opens = opens;
        AppActionSheetController controller(u"Recipient"_s, &delegate);
        controller.addButtonWithTitle(u"Forward"_s, u"tt://forward"_s);
        controller.addCancelButtonWithTitle(u"Cancel"_s);
        controller.showInView(Application::sharedInstance().window().contentArea(), false);
        ASSERT_TRUE(controller.actionSheet());
        controller.actionSheet()->pressButton(0);
        EXPECT_EQ(opened, opens ? 1 : 0);
    }

    // Without a delegate a button with a URL opens it; the cancel button has none.
    AppActionSheetController orphan(u"Recipient"_s, nullptr);
    orphan.addButtonWithTitle(u"Forward"_s, u"tt://forward"_s);
    orphan.addCancelButtonWithTitle(u"Cancel"_s);
    orphan.showInView(Application::sharedInstance().window().contentArea(), false);
    // Index 1 is the cancel button, which has no URL, so the count stays at the 1 from the loop
    // above.
    orphan.actionSheet()->pressButton(1);
    EXPECT_EQ(opened, 1);
    Navigator::sharedInstance().urlMap().removeAllURLs(this);
}
