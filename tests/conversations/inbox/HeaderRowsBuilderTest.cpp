#include "InboxFixture.h"

#include "Classes/conversations/inbox/HeaderRowsBuilder.h"
#include "platform/foundation/BackgroundWorker.h"

// The rows built from batches of result rows while the statement still runs.
class HeaderRowsBuilderTest : public InboxFixture
{
protected:
    static HeaderStore::InboxRow resultRow(int threadId, qint64 secs, int recipientId)
    {
        HeaderStore::InboxRow row;
        row.threadId = threadId;
        row.timeStamp = stamp(secs);
        row.text = u"text of %1"_s.arg(threadId);
        row.recipientId = recipientId;
        row.messageCount = 1;
        return row;
    }

    BackgroundWorker worker{u"Test rows"_s};
};

TEST_F(HeaderRowsBuilderTest, AThreadsResultRowsApartOrBeyondTheRecipientListGiveEveryParty)
{
    const int ann = person(u"+15550001111"_s, u"Ann"_s);
    const int bob = person(u"+15550002222"_s, u"Bob"_s);
    const int group = thread({ann, bob});
    const int single = thread({bob});
    // In no thread when the recipients are listed: read on its own.
    const int cy = person(u"+15550003333"_s, u"Cy"_s);

    HeaderRowsBuilder builder(worker);
    builder.add({resultRow(group, 20, ann)});
    // A newer thread's row settles the group's parties...
    builder.add({resultRow(single, 10, bob)});
    // ...and the group's later rows set them again.
    builder.add({resultRow(group, 20, bob), resultRow(group, 20, cy)});
    const QList<HeaderItemPtr> rows = builder.finish();

    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0)->threadId(), group);
    EXPECT_EQ(rows.at(0)->title(), u"Ann, Bob, Cy"_s);
    EXPECT_EQ(rows.at(0)->parties().size(), 3);
    EXPECT_EQ(rows.at(0)->text(), u"text of %1"_s.arg(group));
    EXPECT_EQ(rows.at(1)->threadId(), single);
    EXPECT_EQ(rows.at(1)->title(), u"Bob"_s);
}

TEST_F(HeaderRowsBuilderTest, ABuilderDroppedAfterAFailedStatementLeavesTheNextOneAlone)
{
    const int ann = person(u"+15550001111"_s, u"Ann"_s);
    const int first = thread({ann});
    const int second = thread({ann});
    {
        // The statement failed after its first batch: the builder goes without finishing.
        HeaderRowsBuilder dropped(worker);
        dropped.add({resultRow(first, 5, ann)});
    }
    HeaderRowsBuilder builder(worker);
    builder.add({resultRow(second, 0, ann)});
    const QList<HeaderItemPtr> rows = builder.finish();

    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0)->threadId(), second);
    EXPECT_EQ(rows.at(0)->title(), u"Ann"_s);
}
