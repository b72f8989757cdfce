#include "ThreadScreenFixture.h"

#include "Classes/conversations/thread/BubbleCell.h"
#include "Classes/conversations/thread/BubbleMarkup.h"
#include "tests/support/Screenshots.h"

#include <QHash>

#include <QTimer>

// A long thread opens at its bottom without laying out the text of every message; rows take
// their measured height once they come near the screen, and the rows on screen stay in place.
class ThreadRowHeightsTest : public ThreadScreenFixture
{
protected:
    static constexpr int kMessages = 300;
    // The first message comes after the thread's opening separator.
    static int rowOfMessage(int message) { return message + 1; }

    void SetUp() override
    {
        ThreadScreenFixture::SetUp();
        BubbleHeightCache::sharedInstance().setMeasurer(
            [this](const QString &markup, const QFont &font, int width) {
                measured << markup;
                return BubbleHeightCache::measure(markup, font, width);
            });
        // A minute apart (no separators), of one to three lines.
        for (int i = 0; i < kMessages; ++i) {
            QString text = u"Message %1 end"_s.arg(i);
            for (int words = 0; words < i % 3; ++words)
                text += u" with some more words that make the bubble wrap onto another line"_s;
            addMessage(stamp(i * 60), text);
        }
    }

    bool wasMeasured(int message) const
    {
        const QString marker = u"Message %1 end"_s.arg(message);
        return std::any_of(measured.begin(), measured.end(),
                           [&](const QString &markup) { return markup.contains(marker); });
    }

    static int exactHeight(BubbleController *screen, int row)
    {
        TableView *table = screen->tableView();
        const auto item = std::dynamic_pointer_cast<BubbleItem>(
            screen->bubbleDataSource()->objectForRowAtIndexPath(table, {0, row}));
        return item ? BubbleGeometry::rowHeight(*item, table->width()) : -1;
    }

    // Lets the table finish what scrolling scheduled.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QStringList measured;
};

TEST_F(ThreadRowHeightsTest, TheThreadOpensAtItsBottomMeasuringOnlyTheRowsThere)
{
    BubbleController *screen = showThread(threadId);
    TableView *table = screen->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), rowOfMessage(kMessages - 1) + 1);
    const int last = rowOfMessage(kMessages - 1);

    EXPECT_TRUE(wasMeasured(kMessages - 1));
    // Nothing in the middle of the thread was laid out.
    for (int message = kMessages / 4; message < kMessages * 3 / 4; ++message)
        ASSERT_FALSE(wasMeasured(message)) << message;
    // The last row is measured and ends at the table's bottom edge.
    const QRect lastRect = table->rectForRowAtIndexPath({0, last});
    EXPECT_EQ(lastRect.height(), exactHeight(screen, last));
    EXPECT_EQ(lastRect.bottom() + 1 - table->contentOffset().y(), table->height());
    EXPECT_NE(table->cellForRowAtIndexPath({0, last}), nullptr);
}

TEST_F(ThreadRowHeightsTest, RowsScrolledIntoViewAreMeasuredAndKeepTheirPlace)
{
    BubbleController *screen = showThread(threadId);
    TableView *table = screen->tableView();

    struct Case
    {
        const char *name;
        int message; // its row is scrolled to the table's top
    };
    for (const Case &c : {Case{"the middle", kMessages / 2}, Case{"the first message", 0},
                          Case{"near the top", 7}}) {
        SCOPED_TRACE(c.name);
        const int row = rowOfMessage(c.message);
        const int top = table->rectForRowAtIndexPath({0, row}).top();
        table->setContentOffset(QPoint(0, top));
        ASSERT_NE(table->cellForRowAtIndexPath({0, row}), nullptr);
        settle();

        EXPECT_TRUE(wasMeasured(c.message));
        const QRect rect = table->rectForRowAtIndexPath({0, row});
        EXPECT_EQ(rect.height(), exactHeight(screen, row));
        EXPECT_EQ(table->rectForRowAtIndexPath({0, row + 1}).height(),
                  exactHeight(screen, row + 1));
        // Still the row at the top of the table, where the user scrolled it.
        EXPECT_EQ(rect.top() - table->contentOffset().y(), 0);
        auto *cell = qobject_cast<BubbleCell *>(table->cellForRowAtIndexPath({0, row}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->geometry().height(), rect.height());
        EXPECT_TRUE(
            cell->bubbleItem()->message().text.startsWith(u"Message %1 end"_s.arg(c.message)));
    }
}

// Each bubble's markup is read once: the row's measurement and the cell that draws it share one
// parse, however often the table lays the row out, scrolls past it or comes back to it.
TEST_F(ThreadRowHeightsTest, EachBubbleParsesItsMarkupOnce)
{
    BubbleHeightCache &cache = BubbleHeightCache::sharedInstance();
    cache.setMeasurer(nullptr);
    QHash<QString, int> parses;
    QHash<QString, QList<StyledTextNode>> parsed;
    cache.setParser([&](const QString &markup) {
        ++parses[markup];
        const QList<StyledTextNode> nodes = BubbleHeightCache::parse(markup);
        parsed.insert(markup, nodes);
        return nodes;
    });

    BubbleController *screen = showThread(threadId);
    TableView *table = screen->tableView();
    const int last = rowOfMessage(kMessages - 1);
    // Up a screen or two and back to the bottom, with layouts in between.
    for (const int message : {kMessages - 8, kMessages - 20, kMessages - 1}) {
        table->scrollToRowAtIndexPath({0, rowOfMessage(message)}, TableView::ScrollPosition::Top,
                                      false);
        settle();
        table->resize(table->width() - 1, table->height());
        settle();
        table->resize(table->width() + 1, table->height());
        settle();
    }
    ASSERT_FALSE(parses.isEmpty());
    for (auto it = parses.cbegin(); it != parses.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().left(40).toStdString();

    // The cells on screen draw the nodes of that one parse.
    int cellsSeen = 0;
    for (int row = last; row > last - 6; --row) {
        auto *cell = qobject_cast<BubbleCell *>(table->cellForRowAtIndexPath({0, row}));
        if (!cell || !cell->bubbleItem())
            continue;
        ++cellsSeen;
        const QString markup =
            BubbleMarkup::markupForText(cell->bubbleItem()->text(), cell->bubbleItem()->zoomed());
        ASSERT_TRUE(parsed.contains(markup)) << markup.toStdString();
        EXPECT_TRUE(cell->styledTextView()->text()->nodes().isSharedWith(parsed.value(markup)))
            << markup.toStdString();
    }
    EXPECT_GT(cellsSeen, 2);
    EXPECT_TRUE(saveScreenshot(screen->view()->grab().toImage(), "ThreadBubblesParsedOnce"));
}
