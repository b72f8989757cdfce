/*
 * Measures the inbox as laid out in the window: the bar buttons must lie inside it, and each
 * message box must end on a whole line of text. Expected heights come from the text's own layout
 * at the box's width, not from fixed numbers, so they follow the font in use.
 */
#include "InboxScreenFixture.h"

#include "Classes/conversations/inbox/HeaderCell.h"
#include "Classes/conversations/thread/BubbleCell.h"
#include "platform/ui/text/StyledText.h"
#include "tests/support/BarButtonChecks.h"

#include <cmath>

// The inbox laid out in the window: what the user sees is whole.
class InboxLayoutTest : public InboxScreenFixture
{
};

// The expected pair also fails the test when a button is missing, not only when one is cut off.
TEST_F(InboxLayoutTest, TheBarButtonsLieWholeInsideTheWindow)
{
    storeThreeThreads();
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    ApplicationWindow &window = Application::sharedInstance().window();
    snapshot(u"inbox-bar"_s);
    // The launcher and buddies buttons on the left, Edit and Compose on the right.
    EXPECT_EQ(expectBarButtonsWhole(*inbox->navigationController()->navigationBar(), window),
              std::make_pair(2, 2));
}

TEST_F(InboxLayoutTest, RowsShowWholeLinesOfTheirMessages)
{
    const int ann = thread({person(u"+15550000001"_s, u"Ann"_s)});
    const int bob = thread({person(u"+15550000002"_s, u"Bob"_s)});
    const int cy = thread({person(u"+15550000003"_s, u"Cy"_s)});
    message(ann, 10,
            u"The quick brown fox jumps over the lazy dog, and then over the fence, and on "
            "across the field to the river where the boats are."_s,
            101);
    message(bob, 20, u"Short one"_s, 102);
    message(cy, 30,
            u"Lunch tomorrow? Bring the big umbrella, the forecast says rain all day long "
            "and the gutters are full again"_s,
            103);
    // The helpers write straight to the store, so the model has to read it again before the inbox
    // shows the rows.
    model().loadFromDb();
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    snapshot(u"inbox-rows"_s);
    TableView *table = inbox->tableView();
    int checked = 0;
    for (TableViewCell *cell : table->visibleCells()) {
        // Cells of other classes are passed over; the count at the end makes sure that the three
        // messages were measured.
        auto *row = qobject_cast<HeaderCell *>(cell);
        if (!row)
            continue;
        BubbleTextView *text = row->styledTextView();
        ASSERT_NE(text->text(), nullptr);
        SCOPED_TRACE(text->text()->plainText().toStdString());
        const QRect box = text->geometry();
        // The box ends inside the row.
        EXPECT_LE(box.bottom(), row->contentRect().bottom());
        // Its height is that of whole laid-out lines: one, or two when the message has more.
        const qreal saved = text->text()->width();
        // Line breaks depend on the width, so the text is measured at the box's width less its
        // insets. A box 200 wide with insets of 5 gives 190. The text is the one on display, so
        // its width is put back afterwards.
        text->text()->setWidth(box.width() - text->contentInset().left() -
                               text->contentInset().right());
        // Layout heights are fractions and boxes whole numbers, so each is rounded up. With a top
        // inset of 2 and lines of 17.2, one line gives 2 + 18 = 20 and two give 2 + 35 = 37.
        const int top = int(std::ceil(text->contentInset().top()));
        const int one = top + int(std::ceil(text->text()->heightOfLines(1)));
        const int two = top + int(std::ceil(text->text()->heightOfLines(2)));
        const int all = top + int(std::ceil(text->text()->height()));
        text->text()->setWidth(saved);
        EXPECT_TRUE(box.height() == one || box.height() == two)
            << box.height() << " for lines of " << one << " and " << two;
        if (all > one)
            EXPECT_EQ(box.height(), two) << "a long message shows two lines";
        ++checked;
    }
    // Without this the test would pass with no rows at all.
    EXPECT_EQ(checked, 3);
}
