/*
 * Checks chat bubbles from plain numbers up to user actions: which cell class and pictures an item
 * gets, the text width, fonts and frames worked out for it, the cached row height, and the
 * long-press menu and edit mode. Most of the tests bind an item to a cell with setObject and then
 * read the cell's views back. The height cache, the notification center and the network status are
 * shared by the whole process, so a test that depends on one puts it in the state it needs first.
 */
#include "BubbleFixture.h"

#include "Classes/conversations/thread/BubbleDataSource.h"
#include "Classes/conversations/thread/OutboundStatusView.h"
#include "Classes/shell/styles/Themer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "tests/support/HeldFinger.h"

#include <QLabel>

namespace {

// Writes each action as "action:clientMessageId", so one string shows both which choice was made
// and which message it was applied to; "3:11" is action 3 on message 11.
class RecordingBubbleDelegate : public BubbleCellDelegate
{
public:
    void bubbleCellDoAction(BubbleCell *, const BubbleItemPtr &item, int action) override
    {
        actions << u"%1:%2"_s.arg(action).arg(item->message().clientMessageId);
    }
    QStringList actions;
};

// System fonts are sized in pixels, which are points on this platform.
qreal points(const QFont &font)
{
    // Qt returns -1 from pointSizeF() for a font whose size was set in pixels, hence the test for
    // a positive value before falling back to pixelSize().
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
}

} // namespace

class BubbleCellTest : public BubbleFixture
{
};

TEST_F(BubbleCellTest, CellKindsByMessage)
{
    // Must come before the items are bound: the "unsent offline" case expects the noInternet
    // picture, while the pending case keeps its own picture even with no network.
    Reachability::setNetworkStatus(Reachability::NotReachable);
    GlobalStyleSheet sheet;
    struct Case
    {
        const char *name;
        BubbleItemPtr item;
        bool inbound;
        bool system;
        QImage image;
        QPair<int, int> caps;
        QString badgeIcon; // "-" for no badge
    };
    const QPair<int, int> inboundCaps{sheet.inboundBubbleLeftCap(), sheet.bubbleTopCap()};
    const QPair<int, int> outboundCaps{sheet.outboundBubbleLeftCap(), sheet.bubbleTopCap()};
    // One cell shows every kind in turn, as a reused cell does.
    const QList<Case> cases = {
        {"system",
         bubble(u"Welcome"_s, true, 2, true),
         true,
         true,
         sheet.systemBubble(),
         {25, 25},
         u"-"_s},
        {"inbound after system", bubble(u"hi"_s, true), true, false, sheet.inboundBubble(),
         inboundCaps, u"-"_s},
        {"delivered", bubble(u"yo"_s, false, 2), false, false, sheet.outboundBubble(), outboundCaps,
         u"-"_s},
        {"failed", bubble(u"oops"_s, false, -1), false, false, sheet.outboundBubble(), outboundCaps,
         u"error-24x24.png"_s},
        {"pending", bubble(u"wait"_s, false, 1), false, false, sheet.outboundBubble(), outboundCaps,
         u"unknownStatus-24x24.png"_s},
        {"unsent offline", bubble(u"later"_s, false, 3), false, false, sheet.outboundBubble(),
         outboundCaps, u"noInternet-24x24.png"_s},
        {"inbound after badge", bubble(u"back"_s, true), true, false, sheet.inboundBubble(),
         inboundCaps, u"-"_s},
    };
    // Two null images compare equal, so if the pictures failed to load, the image checks below
    // could pass without proving anything.
    ASSERT_FALSE(sheet.inboundBubble().isNull());
    BubbleCell cell;
    cell.resize(320, 80);
    for (const Case &c : cases) {
        EXPECT_EQ(bubbleCellClassForObject(c.item).identifier,
                  TableCellClass::of<BubbleCell>().identifier);
        // The order of the cases matters. An inbound bubble follows the system one, and another
        // follows three badged ones, so caps, picture or badge left over from the previous item
        // would show up as a mismatch.
        cell.setObject(c.item);
        BubbleBackgroundView *background = cell.bubbleBackgroundView();
        EXPECT_EQ(background->isInbound(), c.inbound) << c.name;
        EXPECT_EQ(background->isSystemMsg(), c.system) << c.name;
        EXPECT_EQ(background->caps(), c.caps) << c.name;
        EXPECT_EQ(background->image(), c.image) << c.name;
        OutboundStatusView *badge = cell.outboundStatusView();
        EXPECT_EQ(badge ? badge->iconName() : u"-"_s, c.badgeIcon) << c.name;
        if (badge) {
            EXPECT_EQ(badge->clientMessageId(), 1);
            EXPECT_EQ(badge->geometry(), cell.rects().badge) << c.name;
        }
        EXPECT_EQ(cell.styledTextView()->text()->plainText(), c.item->text()) << c.name;
        // Counts the badge children as well as reading the accessor. No event loop runs between
        // cases, so an old badge has to stop being a child of the cell before setObject returns; a
        // second one hidden behind the new one would fail here.
        EXPECT_EQ(cell.findChildren<OutboundStatusView *>().size(), badge ? 1 : 0) << c.name;
    }
    // The thread model picks the same classes.
    BubbleDataSource source(1);
    EXPECT_EQ(source.cellClassForObject(nullptr, cases.first().item).identifier,
              TableCellClass::of<BubbleCell>().identifier);
    EXPECT_EQ(source.cellClassForObject(nullptr, DateItem::itemWithDate({})).identifier,
              TableCellClass::of<DateCell>().identifier);
    EXPECT_EQ(bubbleCellClassForObject(DateItem::itemWithDate(QDateTime::currentDateTimeUtc()))
                  .identifier,
              TableCellClass::of<DateCell>().identifier);
    EXPECT_EQ(DateCell::rowHeightForObject(DateItem::itemWithDate({}), 320), 20);
}

TEST_F(BubbleCellTest, TextWidthsFontsAndRects)
{
    struct Case
    {
        const char *name;
        BubbleItemPtr item;
        bool zoomed;
        int width;
        qreal points;
    };
    // In each width the first two numbers in brackets are the margins beside the bubble and the
    // last two the insets of the text within it. Unsent outgoing gives 320 - 101 - 34 = 185, where
    // 34 is the 24 wide badge plus a gap of 10. Zooming cuts the 60 margin to 5, so incoming text
    // grows from 214 to 269.
    const QList<Case> cases = {
        {"unsent outgoing", bubble(u"a"_s, false, 3), false, 320 - (60 + 5 + 11 + 25) - 34, 16},
        {"delivered outgoing", bubble(u"a"_s, false, 2), false, 320 - (60 + 5 + 11 + 25), 16},
        {"incoming", bubble(u"a"_s, true), false, 320 - (10 + 60 + 16 + 20), 16},
        {"system", bubble(u"a"_s, true, 2, true), false, 214, 16},
        {"zoomed incoming", bubble(u"a"_s, true), true, 320 - (10 + 5 + 16 + 20), 36},
        {"zoomed outgoing", bubble(u"a"_s, false, 2), true, 320 - (5 + 5 + 11 + 25), 36},
    };
    for (const Case &c : cases) {
        c.item->setZoomed(c.zoomed);
        EXPECT_EQ(BubbleGeometry::textWidth(*c.item, 320), c.width) << c.name;
        EXPECT_EQ(points(BubbleCell::textFontForItem(c.item)), c.points) << c.name;
    }
    EXPECT_EQ(points(BubbleCell::textFontForItem(DateItem::itemWithDate({}))), 12);

    // An unsent outgoing bubble: the badge sits right of the text, centred on it.
    const BubbleGeometry g = BubbleGeometry::forMessage(false, false);
    // The flags are edit mode, then badge. The bubble runs from 60 to 315 and its text starts at
    // 71 with a width of 185, which puts the badge at 71 + 185 + 10 = 266. Text height is 70 - 34
    // = 36, so a 24 high badge is centred by moving it down 6.
    const BubbleGeometry::Rects r = g.rects(QRect(0, 0, 320, 70), false, true);
    EXPECT_EQ(r.bubble, QRect(60, 0, 255, 70));
    EXPECT_EQ(r.text, QRect(71, 10, 255 - 36 - 34, 36));
    EXPECT_EQ(r.badge, QRect(71 + r.text.width() + 10, 10 + 6, 24, 24));
    // The mark is 50 wide, so at -50 it sits just outside the left edge, ready to come in.
    EXPECT_EQ(r.selectionIndicator.x(), -50);
    // Edit mode: every bubble spans the row right of the mark.
    const BubbleGeometry::Rects e = g.rects(QRect(0, 0, 320, 70), true, false);
    EXPECT_EQ(e.selectionIndicator, QRect(0, 0, 50, 70));
    // The bubble starts at 45 although the mark ends at 50, so the two frames overlap by 5.
    EXPECT_EQ(e.bubble, QRect(45, 0, 270, 70));
    EXPECT_TRUE(e.badge.isNull());
}

TEST_F(BubbleCellTest, HeightsAreMeasuredOnceAndDroppedOnThemeOrZoomChange)
{
    QList<int> widths;
    // Wraps the real measurement, so heights stay true while each cache miss adds its text width
    // to the list. A hit adds nothing, which is how the checks below tell the two apart.
    BubbleHeightCache::sharedInstance().setMeasurer(
        [&widths](const QString &markup, const QFont &font, int width) {
            widths << width;
            return BubbleHeightCache::measure(markup, font, width);
        });
    const BubbleItemPtr item = bubble(u"a message long enough to wrap over a few lines :)"_s, true);
    const int first = BubbleCell::rowHeightForObject(item, 320);
    EXPECT_EQ(BubbleCell::rowHeightForObject(item, 320), first);
    // Two requests, one measurement. The measurer gets the text width, not the row width: 320 -
    // 106 = 214, and for the 200 wide row below 94.
    EXPECT_EQ(widths, QList<int>{214});
    EXPECT_GT(first, 34 + 16);

    // Another width is measured; the first stays cached.
    const int narrow = BubbleCell::rowHeightForObject(item, 200);
    EXPECT_GT(narrow, first);
    BubbleCell::rowHeightForObject(item, 320);
    EXPECT_EQ(widths, (QList<int>{214, 94}));

    // Rows not asked for are never measured.
    bubble(u"never shown"_s, true, 2, false, 7);
    EXPECT_EQ(widths.size(), 2);

    NotificationCenter::defaultCenter().post(Themer::kThemeChangedNotification);
    BubbleCell::rowHeightForObject(item, 320);
    // The theme notification has to empty the cache before post returns, because the same item and
    // width are asked for straight afterwards and must be measured a third time.
    EXPECT_EQ(widths.size(), 3);

    // Emptied by hand, so the next request is measured afresh and its width can be read as the
    // last entry: 320 - 51 = 269 for a zoomed incoming bubble.
    BubbleHeightCache::sharedInstance().clear();
    item->setZoomed(true);
    const int zoomed = BubbleCell::rowHeightForObject(item, 320);
    EXPECT_EQ(widths.last(), 269);
    EXPECT_GT(zoomed, first);
}

TEST_F(BubbleCellTest, VeryLongMessageRowIsCapped)
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += u"line %1\n"_s.arg(i);
    const BubbleItemPtr item = bubble(text, false, 2);
    const QString markup = BubbleMarkup::markupForText(item->text(), false);
    // Shows that the text really is taller than 2000, without which the check of the cap would
    // prove nothing.
    EXPECT_GT(BubbleHeightCache::measure(markup, BubbleCell::textFontForItem(item),
                                         BubbleGeometry::textWidth(*item, 320)),
              2000);
    // The cap applies to the text alone; the 34 of space above and below it is added afterwards,
    // giving 2034.
    EXPECT_EQ(BubbleCell::rowHeightForObject(item, 320), 2000 + 34);
}

TEST_F(BubbleCellTest, LongPressTimerFollowsTheFinger)
{
    SharedManualScheduler scheduler;
    ViewController *screen = topScreen();
    // The parent view owns the cell, so the test does not delete it. Being inside the top screen
    // also matters: a cell outside it opens no menu, as the next test shows.
    auto *cell = new BubbleCell(screen->view());
    cell->setGeometry(0, 0, 320, 80);
    cell->setObject(bubble(u"hello"_s, true));
    cell->show();

    HeldFinger onCell(*scheduler, cell);
    onCell.press();
    EXPECT_TRUE(cell->isLongPressPending());
    onCell.move();
    EXPECT_TRUE(cell->isLongPressPending());
    // Letting go before the hold is complete cancels the pending press, so no menu is made.
    onCell.release();
    EXPECT_FALSE(cell->isLongPressPending());
    EXPECT_EQ(cell->menu(), nullptr);

    // Presses on the text count too.
    HeldFinger onText(*scheduler, cell->styledTextView());
    onText.press();
    EXPECT_TRUE(cell->isLongPressPending());
    onText.hold();
    ASSERT_NE(cell->menu(), nullptr);
    EXPECT_TRUE(cell->eatsTouches());
    ActionSheet *sheet = cell->menu()->actionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), u"Message"_s);
    QStringList titles;
    for (int i = 0; i < sheet->numberOfButtons(); ++i)
        titles << sheet->buttonTitleAtIndex(i);
    // The order is part of the contract: the next test presses these buttons by index, 0 for Copy
    // up to 3 for Cancel.
    EXPECT_EQ(titles, (QStringList{u"Copy"_s, u"Forward"_s, u"Delete"_s, u"Cancel"_s}));
    sheet->pressButtonWithTitle(u"Cancel"_s);
    EXPECT_FALSE(cell->eatsTouches());
}

TEST_F(BubbleCellTest, LongPressOffTheTopScreenShowsNothing)
{
    topScreen();
    // Has no parent, so it is not part of the top screen even though one exists. Calling
    // didLongPress directly leaves the timer out of the test.
    BubbleCell cell;
    cell.resize(320, 80);
    cell.setObject(bubble(u"hello"_s, true));
    cell.didLongPress();
    EXPECT_EQ(cell.menu(), nullptr);
    EXPECT_FALSE(cell.eatsTouches());
    EXPECT_TRUE(ActionSheet::visibleActionSheets().isEmpty());
}

TEST_F(BubbleCellTest, MenuChoiceActsOnlyOnOfferedButtonsOfThePressedMessage)
{
    ViewController *screen = topScreen();
    auto *cell = new BubbleCell(screen->view());
    cell->setGeometry(0, 0, 320, 80);
    RecordingBubbleDelegate delegate;
    cell->setDelegate(&delegate);
    // The two ids differ so that a choice applied to the wrong message would be visible, as "3:22"
    // instead of "3:11".
    const BubbleItemPtr first = bubble(u"first"_s, true, 2, false, 11);
    const BubbleItemPtr second = bubble(u"second"_s, false, 2, false, 22);

    struct Case
    {
        const char *name;
        int index; // -2: the dismissal without a choice, -1 as the platform reports it
        bool reuse;
        QString expected;
    };
    // Action numbers are the button index plus one. After reuse the expected result is empty: the
    // choice is dropped, neither applied to the old message nor to the one now shown.
    const QList<Case> cases = {
        {"copy", 0, false, u"1:11"_s},
        {"forward", 1, false, u"2:11"_s},
        {"delete", 2, false, u"3:11"_s},
        {"cancel", 3, false, {}},
        {"no choice", -1, false, {}},
        {"beyond the buttons", 9, false, {}},
        {"delete after the cell was reused", 2, true, {}},
        {"copy after the cell was reused", 0, true, {}},
    };
    for (const Case &c : cases) {
        delegate.actions.clear();
        cell->setObject(first);
        cell->didLongPress();
        // Fetched before the cell is given its second item and used afterwards, so the menu has to
        // survive setObject while its sheet is open.
        AppActionSheetController *menu = cell->menu();
        ASSERT_NE(menu, nullptr) << c.name;
        if (c.reuse)
            cell->setObject(second);
        // Indexes -1 and 9 have no button to press, so those cases call the dismissal handler
        // directly with the index.
        if (c.index >= 0 && c.index < menu->numberOfButtons())
            menu->actionSheet()->pressButton(c.index);
        else
            menu->actionSheetDidDismissWithButtonIndex(menu->actionSheet(), c.index);
        EXPECT_EQ(delegate.actions.join(u','), c.expected) << c.name;
        EXPECT_FALSE(cell->eatsTouches()) << c.name;
        // Closes any dialog still showing, so that the next case starts without a sheet from this
        // one.
        for (DialogView *dialog : DialogView::visibleDialogs())
            dialog->dismissWithClickedButtonIndex(-1, false);
    }
}

TEST_F(BubbleCellTest, EditModeBringsInTheMarkAndWidensTheBubble)
{
    BubbleCell cell;
    cell.resize(320, 60);
    const BubbleItemPtr item = bubble(u"hello"_s, true);
    cell.setObject(item);
    EXPECT_EQ(cell.selectionIndicatorView()->geometry().x(), -50);
    EXPECT_EQ(cell.bubbleBackgroundView()->geometry(), QRect(10, 0, 250, 60));
    const QImage unselected = cell.selectionIndicatorView()->pixmap().toImage();
    EXPECT_FALSE(unselected.isNull());

    // The frames are read right after the call, with no event loop turn between, so they must be
    // final when setEditing returns.
    cell.setEditing(true, false);
    EXPECT_TRUE(cell.isMultiEditing());
    EXPECT_EQ(cell.selectionIndicatorView()->geometry(), QRect(0, 0, 50, 60));
    EXPECT_EQ(cell.bubbleBackgroundView()->geometry(), QRect(45, 0, 270, 60));
    // Incoming insets still apply inside the wider bubble: the text starts at 45 + 16 = 61, is 270
    // - 36 = 234 wide and 60 - 34 = 26 high.
    EXPECT_EQ(cell.styledTextView()->geometry(), QRect(45 + 16, 10, 270 - 36, 60 - 34));

    // Marking the row shows the other picture at the next layout.
    item->setSelected(true);
    cell.layoutSubviews();
    EXPECT_NE(cell.selectionIndicatorView()->pixmap().toImage(), unselected);

    cell.setEditing(false, false);
    // The item is still selected here; leaving edit mode restores the normal frame regardless.
    EXPECT_EQ(cell.bubbleBackgroundView()->geometry(), QRect(10, 0, 250, 60));
}
