// The plain scroll view of the invitation and upload screens, moved with real wheel, key and
// mouse events, and its room for the keyboard.
#include "UiFixture.h"

#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/text/TextField.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

namespace {

// Delivers the event before it returns, so a test can read the new offset on the next line. The
// angle is in eighths of a degree: 120 is one notch of a plain wheel, and a negative value moves
// towards the end of the content. With pixels left null the angle alone describes the turn.
void sendWheel(QWidget *widget, int angle, QPoint pixels = {})
{
    const QPointF position = widget->rect().center();
    QWheelEvent event(position, widget->mapToGlobal(position), pixels, QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

QPushButton *shareButton(const QString &title, const QString &color, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setStyleSheet(QStringLiteral("QPushButton{color:white;font-weight:bold;font-size:18px;"
                                         "border-radius:8px;background:%1;}")
                              .arg(color));
    return button;
}

} // namespace

class ScrollViewTest : public UiFixture
{
protected:
    // Builds a column taller than the view. The label ends at 90, the first button starts at 102,
    // and ten buttons at a pitch of 72 put the field at 102 + 720 = 822, ending at 852. With a
    // view of 396 the furthest offset is 852 - 396 = 456.
    void SetUp() override
    {
        UiFixture::SetUp();
        ApplicationWindow &window = shownWindow();
        scroll = new ScrollView(&window);
        scroll->setGeometry(0, 64, 320, 396);
        scroll->setBackgroundColor(QColor(51, 58, 68));
        QWidget *content = scroll->contentView();
        const int w = scroll->width();
        text = new QLabel("Tell your friends about Kolvo!\nShare your Kolvo number!", content);
        text->setGeometry(10, 10, w - 20, 80);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet("color:white;font-size:16px;background:transparent;");
        int y = 10 + 80 + 12;
        const QStringList colors{"#3b5998", "#2fa8e0", "#4cae2b", "#e08a1e", "#8a4fc0",
                                 "#c0392b", "#16a085", "#2c3e50", "#d35400", "#7f8c8d"};
        for (int i = 0; i < colors.size(); ++i) {
            auto *button =
                shareButton(QStringLiteral("SHARE %1").arg(i + 1), colors.at(i), content);
            button->setGeometry(10, y, w - 20, 60);
            buttons.append(button);
            y += 60 + 12;
        }
        field = new TextField(content);
        field->setStyleSheet("background:white;");
        field->setGeometry(10, y, w - 20, 30);
        // Has to come after the last subview is placed, because the content height is measured
        // from their geometry.
        scroll->sizeContentToFit();
        scroll->show();
    }

    void TearDown() override
    {
        // Takes the label, the buttons and the field with it, as they are its descendants. The
        // keyboard is reset only afterwards, when the field that may have held it is gone.
        delete scroll;
        Keyboard::resetForTesting();
        UiFixture::TearDown();
    }

    ScrollView *scroll = nullptr;
    QLabel *text = nullptr;
    QList<QPushButton *> buttons;
    TextField *field = nullptr;
};

TEST_F(ScrollViewTest, TheContentIsAsTallAsItsLowestSubview)
{
    // QRect::bottom() is the last row inside the rectangle, y + height - 1, so one is added to get
    // the height: 851 + 1 = 852.
    EXPECT_EQ(scroll->contentSize().height(), field->geometry().bottom() + 1);
    EXPECT_EQ(scroll->maximumOffset(), scroll->contentSize().height() - scroll->height());
    const QImage image = Application::sharedInstance().window().grab().toImage();
    ASSERT_TRUE(saveScreenshot(image, "ScrollViewTellAFriend"));
    // The view's background shows between the buttons.
    const QPoint between = buttons.at(0)->mapTo(scroll->window(), QPoint(20, 60 + 6));
    // The sampled point lies 66 pixels below the top of the first button: past its 60 pixels and
    // in the middle of the 12 pixel gap, so no button's colour can be picked up.
    EXPECT_EQ(image.pixelColor(between), QColor(51, 58, 68));
}

TEST_F(ScrollViewTest, TheWheelScrollsAndStopsAtTheEnds)
{
    sendWheel(scroll, -120);
    EXPECT_EQ(scroll->contentOffset().y(), ScrollView::lineStep);
    // A finer wheel gathers its steps.
    sendWheel(scroll, -40);
    // Three turns of -40 add up to -120, one full notch. The offset must therefore grow by exactly
    // one more line step, with no part lost to rounding on the way.
    sendWheel(scroll, -40);
    sendWheel(scroll, -40);
    EXPECT_EQ(scroll->contentOffset().y(), 2 * ScrollView::lineStep);
    // A touchpad's pixels move by pixels.
    sendWheel(scroll, -10, QPoint(0, -25));
    // The pixel delta of -25 counts as it is, and the angle of -10 sent along with it adds
    // nothing.
    EXPECT_EQ(scroll->contentOffset().y(), 2 * ScrollView::lineStep + 25);
    // The end is at most 456 pixels away, so forty notches overshoot it with a line step of 12 or
    // more. The surplus must be dropped at the limit, and the same holds on the way back to 0.
    for (int i = 0; i < 40; ++i)
        sendWheel(scroll, -120);
    EXPECT_EQ(scroll->contentOffset().y(), scroll->maximumOffset());
    for (int i = 0; i < 40; ++i)
        sendWheel(scroll, 120);
    EXPECT_EQ(scroll->contentOffset().y(), 0);
    // The content moved with the offset: the text is back at its place.
    EXPECT_EQ(text->mapTo(scroll, QPoint(0, 0)), QPoint(10, 10));
}

TEST_F(ScrollViewTest, KeysScrollByLinePageAndToTheEnds)
{
    scroll->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(scroll->hasFocus());
    // A page keeps one line of the previous page in view, so it is a line step shorter than the
    // view.
    const int page = scroll->height() - ScrollView::lineStep;
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    // The rows form one sequence: each starts from the offset the row before it left, so inserting
    // or reordering one changes the expectations after it. After End, Shift+Space goes back one
    // page from the maximum; Up after Home stays at 0.
    const Case cases[] = {
        {Qt::Key_Down, Qt::NoModifier, ScrollView::lineStep},
        {Qt::Key_Down, Qt::NoModifier, 2 * ScrollView::lineStep},
        {Qt::Key_Up, Qt::NoModifier, ScrollView::lineStep},
        {Qt::Key_PageDown, Qt::NoModifier, ScrollView::lineStep + page},
        {Qt::Key_PageUp, Qt::NoModifier, ScrollView::lineStep},
        {Qt::Key_End, Qt::NoModifier, scroll->maximumOffset()},
        {Qt::Key_Space, Qt::ShiftModifier, scroll->maximumOffset() - page},
        {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_Up, Qt::NoModifier, 0},
        {Qt::Key_Space, Qt::NoModifier, page},
    };
    int step = 0;
    for (const Case &c : cases) {
        QTest::keyClick(scroll, c.key, c.modifiers);
        EXPECT_EQ(scroll->contentOffset().y(), c.expected) << step++;
    }
}

TEST_F(ScrollViewTest, ADragOnTheContentScrollsItAndAClickOnAButtonStaysAClick)
{
    // The label takes no presses; the drag reaches the view through it.
    // The pointer's points are fixed on the screen while the content moves under it.
    const auto onText = [&](int y) {
        // Converts on each call, because the label moves with the content. A point kept in label
        // coordinates would travel along with the drag and the distance would come out wrong.
        return text->mapFrom(scroll, QPoint(160, y));
    };
    QTest::mousePress(text, Qt::LeftButton, Qt::NoModifier, onText(80));
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(text, onText(80 - 24 * step));
    // The pointer ends at 80 - 120 = -40, above the view's upper edge. The drag goes on out there,
    // and the whole 120 pixels count.
    QTest::mouseRelease(text, Qt::LeftButton, Qt::NoModifier, onText(80 - 120));
    EXPECT_EQ(scroll->contentOffset().y(), 120);
    // Dragging down past the top stops at the top.
    QTest::mousePress(scroll, Qt::LeftButton, Qt::NoModifier, QPoint(5, 50));
    // One move of 340 pixels down against an offset of 120 would lead to -220, which is held at 0.
    // The x of 5 lies in the margin left of the label and the buttons, which start at 10.
    QTest::mouseMove(scroll, QPoint(5, 390));
    QTest::mouseRelease(scroll, Qt::LeftButton, Qt::NoModifier, QPoint(5, 390));
    EXPECT_EQ(scroll->contentOffset().y(), 0);

    int clicked = 0;
    QObject::connect(buttons.first(), &QPushButton::clicked, [&] { ++clicked; });
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(scroll->contentOffset().y(), 0);
}

TEST_F(ScrollViewTest, RectanglesAndTheFirstResponderAreScrolledIntoView)
{
    struct Case
    {
        QRect rect;
        int from;
        int expected;
    };
    const int h = scroll->height();
    // Rectangles are in content coordinates. With a view of 396, the first case needs 550 - 396 =
    // 154. In the third the view shows 80 to 476, which already holds 100 to 150. The fourth is
    // 900 tall and cannot fit, so its top wins, within the maximum offset.
    const Case cases[] = {
        {QRect(0, 500, 10, 50), 0, 550 - h}, // below: its bottom at the bottom
        {QRect(0, 100, 10, 50), 300, 100},   // above: its top at the top
        {QRect(0, 100, 10, 50), 80, 80},     // already in view: no move
        {QRect(0, 100, 10, 900), 0, qMin(100, scroll->maximumOffset())}, // too tall: its top
    };
    for (const Case &c : cases) {
        scroll->setContentOffset(QPoint(0, c.from));
        scroll->scrollRectToVisible(c.rect);
        EXPECT_EQ(scroll->contentOffset().y(), c.expected) << c.rect.y() << " from " << c.from;
    }

    // A field that takes the keyboard below the visible part is scrolled up to show it.
    scroll->setContentOffset(QPoint(0, 0));
    ASSERT_TRUE(field->becomeFirstResponder());
    // The field ends at 852, so the offset becomes 852 - 396 = 456, the end of the content.
    EXPECT_EQ(scroll->contentOffset().y(), field->geometry().bottom() + 1 - h);
    scroll->setContentOffset(QPoint(0, 0));
    // The field still holds the keyboard after the view was moved back to the top, so there is a
    // responder to scroll to and the call reports true.
    EXPECT_TRUE(scroll->scrollFirstResponderToVisible());
    EXPECT_EQ(scroll->contentOffset().y(), field->geometry().bottom() + 1 - h);
}

TEST_F(ScrollViewTest, TheKeyboardAddsAnInsetAndLeavesTheFocusedFieldAboveIt)
{
    // The sizes and the adjustment are in place before the field takes the focus, so the keyboard
    // comes up at a known size over a view that already reacts to it.
    Keyboard::sharedInstance().setSizes(QSize(320, 216), QSize(480, 162));
    scroll->setAdjustsForKeyboard(true);
    const int contentHeight = scroll->contentSize().height();
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(Keyboard::sharedInstance().isVisible());
    const QRect keyboard = Keyboard::sharedInstance().bounds();
    const int scrollBottom = scroll->mapTo(scroll->window(), QPoint(0, scroll->height())).y();
    const int covered = scrollBottom - keyboard.top();
    // Without an overlap the checks below would hold even if the view ignored the keyboard.
    ASSERT_GT(covered, 0);
    EXPECT_EQ(scroll->visibleHeight(), scroll->height() - covered);
    // The covered strip is added to the scroll range while the content keeps its height. A strip
    // of 196, for example, would leave 200 visible and allow offsets up to 852 + 196 - 396 = 652.
    EXPECT_EQ(scroll->maximumOffset(), contentHeight + covered - scroll->height());
    // The field's bottom is at the top of the keyboard, not under it.
    const int fieldBottom = field->mapTo(scroll->window(), QPoint(0, field->height())).y();
    EXPECT_LE(fieldBottom, keyboard.top());
    EXPECT_GE(fieldBottom, keyboard.top() - 2);
    ASSERT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                               "ScrollViewWithKeyboard"));

    // The keyboard going away takes its inset with it.
    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(scroll->visibleHeight(), scroll->height());
    // The offset lay beyond the range that remains without the inset, so it has to be pulled back
    // to the new maximum.
    EXPECT_EQ(scroll->contentOffset().y(), scroll->maximumOffset());
    EXPECT_EQ(scroll->maximumOffset(), contentHeight - scroll->height());
}

TEST_F(ScrollViewTest, TheTopInsetCanBeScrolledTo)
{
    // QMargins takes left, top, right, bottom: 30 above the content and 20 below. The range then
    // runs from -30 to 852 + 20 - 396 = 476.
    scroll->setContentInset(QMargins(0, 30, 0, 20));
    EXPECT_EQ(scroll->minimumOffset(), -30);
    QTest::mousePress(scroll, Qt::LeftButton, Qt::NoModifier, QPoint(5, 50));
    QTest::mouseMove(scroll, QPoint(5, 300));
    QTest::mouseRelease(scroll, Qt::LeftButton, Qt::NoModifier, QPoint(5, 300));
    EXPECT_EQ(scroll->contentOffset().y(), -30);
    // At offset -30 the label's own 10 pixels are joined by the 30 of the inset.
    EXPECT_EQ(text->mapTo(scroll, QPoint(0, 0)), QPoint(10, 40));
    scroll->setContentOffset(QPoint(0, 100000));
    EXPECT_EQ(scroll->contentOffset().y(), scroll->contentSize().height() + 20 - scroll->height());
}
