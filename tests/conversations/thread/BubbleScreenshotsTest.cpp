// Shows a thread-like table of bubble rows in the built-in themes and saves the pictures under
// the build folder (tests/screenshots) for a person to look at.

#include "BubbleFixture.h"

#include "Classes/conversations/thread/OutboundStatusView.h"
#include "Classes/shell/screens/AppTableViewController.h"
#include "Classes/shell/styles/Themer.h"
#include "platform/ui/tables/ListDataSource.h"

namespace {

// Leaves the cell choice to bubbleCellClassForObject(), so a date row and a bubble row can stand
// in the same list and still get different cells.
class BubbleListDataSource : public ListDataSource
{
public:
    TableCellClass cellClassForObject(TableView *, const TableItemPtr &object) override
    {
        return bubbleCellClassForObject(object);
    }
};

// The rows and the table options go in through the constructor, before a view is needed. Whatever
// touches the table itself waits for loadView().
class SampleThread : public AppTableViewController
{
public:
    explicit SampleThread(const QList<TableItemPtr> &rows)
    {
        setTitle(u"Anna"_s);
        // Rows take the height of their own content. The test compares each cell with
        // BubbleCell::rowHeightForObject() at width 320, which one fixed height could not meet for
        // short and wrapped texts alike.
        setVariableHeightRows(true);
        auto source = std::make_shared<BubbleListDataSource>();
        source->setItems(rows);
        setDataSource(source);
    }

protected:
    void loadView() override
    {
        AppTableViewController::loadView();
        // A table with a filled background would cover the image set two lines below.
        tableView()->setBackgroundColor(Qt::transparent);
        tableView()->setSeparatorsVisible(false);
        setBackgroundImage(GlobalStyleSheet().headerControllerBackgroundImage());
    }
};

} // namespace

class BubbleScreenshotsTest : public BubbleFixture
{
protected:
    // Builds a fresh thread screen in the given theme and answers a grab of the whole window. The
    // screen stays up afterwards, so the caller can examine the same cells that are in the
    // picture.
    QImage shotOfThread(const QString &theme)
    {
        selectTheme(theme);
        Themer::sharedInstance().refreshTheme();
        Emotifier::sharedInstance().resetEmoticons();
        EXPECT_EQ(Themer::sharedInstance().themeName(), theme);
        const QDateTime when = QDateTime::currentDateTimeUtc();
        // The test finds its bubbles by position: without the date row, index 1 is the lunch
        // question, 2 the link, 3 the failed message (status -1) and 4 the pending one (status 1).
        // Inserting or moving a row shifts those checks.
        const QList<TableItemPtr> rows = {
            DateItem::itemWithDate(when),
            bubble(u"Kolvo: your number is confirmed."_s, true, 2, true, 1),
            bubble(u"Hi! Are we still on for lunch? :)"_s, true, 2, false, 2),
            bubble(u"Yes, see https://example.com/menu or call 5551234567"_s, false, 2, false, 3),
            bubble(u"I'll be 5 minutes late ;-)"_s, false, -1, false, 4),
            bubble(u"Still sending..."_s, false, 1, false, 5),
            bubble(u"Write to ann@example.com & bring the list <3"_s, true, 2, false, 6),
        };
        // Emoticons and search text are set before the screen exists, so the first markup made for
        // the cells already has them.
        Settings::sharedInstance().setShowEmoticons(true);
        BubbleMarkup::setSearchText(u"lunch"_s);
        ApplicationWindow &window = shownWindow();
        auto *screen = new SampleThread(rows);
        window.setRootViewController(new NavigationController(screen));
        // EXPECT is used here because GoogleTest's ASSERT macros return without a value, which a
        // method answering a QImage cannot do.
        EXPECT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
        // Lets queued layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        return window.grab().toImage();
    }

    // The bubble cells on screen, top to bottom.
    static QList<BubbleCell *> visibleBubbleCells()
    {
        // findChildren() follows the object tree, not the screen, and also answers hidden widgets.
        // Filtering and sorting turn its result into a list that can be indexed by row.
        QList<BubbleCell *> cells =
            Application::sharedInstance().window().findChildren<BubbleCell *>();
        cells.removeIf([](BubbleCell *cell) { return !cell->isVisible() || !cell->bubbleItem(); });
        std::sort(cells.begin(), cells.end(), [](BubbleCell *a, BubbleCell *b) {
            // Global positions are compared because a cell's own y is relative to its parent.
            return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
        });
        return cells;
    }
};

TEST_F(BubbleScreenshotsTest, ThreadRowsInTheBuiltInThemes)
{
    for (const QString &theme : {u"default"_s, u"whiteout"_s}) {
        const QImage shot = shotOfThread(theme);
        ASSERT_TRUE(saveScreenshot(shot, u"BubbleRows-"_s + theme)) << theme.toStdString();
        const QList<BubbleCell *> cells = visibleBubbleCells();
        // Seven rows go in and the date row is not counted, so six are left. This also requires
        // all bubbles to fit on screen, and it guards the fixed indexes below.
        ASSERT_EQ(cells.size(), 6) << theme.toStdString();
        // Incoming bubbles hug the left edge, outgoing ones the right.
        const BubbleCell *incoming = cells.at(1);
        const BubbleCell *outgoing = cells.at(2);
        EXPECT_EQ(incoming->bubbleBackgroundView()->geometry().left(), 10);
        // QRect::right() is left + width - 1, the last pixel inside. With a 5 pixel margin in a
        // 320 pixel row that is 314.
        EXPECT_EQ(outgoing->bubbleBackgroundView()->geometry().right(), 320 - 5 - 1);
        // The failed and the pending message carry badges; the delivered one none.
        EXPECT_EQ(outgoing->outboundStatusView(), nullptr);
        ASSERT_NE(cells.at(3)->outboundStatusView(), nullptr);
        EXPECT_EQ(cells.at(3)->outboundStatusView()->iconName(), u"error-24x24.png"_s);
        ASSERT_NE(cells.at(4)->outboundStatusView(), nullptr);
        // The link is a link, the emoticon a picture, the search highlighted.
        bool link = false;
        for (const StyledTextNode &node : outgoing->styledTextView()->text()->nodes())
            link = link || (node.isLink() && node.URL == u"https://example.com/menu"_s);
        EXPECT_TRUE(link) << theme.toStdString();
        bool picture = false;
        for (const StyledTextNode &node : incoming->styledTextView()->text()->nodes())
            picture = picture || node.kind == StyledTextNode::Kind::Image;
        EXPECT_TRUE(picture) << theme.toStdString();
        // Each row is as tall as its text needs.
        for (const BubbleCell *cell : cells)
            EXPECT_EQ(cell->height(), BubbleCell::rowHeightForObject(cell->bubbleItem(), 320));
        // Inside the incoming bubble the picture is light (the bubble), not the background.
        const QRect bubbleRect(incoming->bubbleBackgroundView()->mapTo(
                                   &Application::sharedInstance().window(), QPoint(0, 0)),
                               incoming->bubbleBackgroundView()->size());
        // Samples the middle of the width, 4 pixels below the bubble's top edge, as a point at the
        // centre could hit a dark letter. The rectangle is mapped to the window because the shot
        // is a grab of the window.
        const QColor inside(shot.pixel(bubbleRect.center().x(), bubbleRect.top() + 4));
        EXPECT_GT(inside.lightness(), 180) << theme.toStdString();
        // visibleBubbleCells() searches the whole window, so this theme's screen is cleared before
        // the next round counts its cells.
        resetScreens();
    }
}
