#include "ThreadFixture.h"

#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/Recipient.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/NotificationCenter.h"

#include <sqlite3.h>

class BubbleDataSourceTest : public ThreadFixture
{
protected:
    std::shared_ptr<BubbleDataSource> loaded()
    {
        auto source = std::make_shared<BubbleDataSource>(threadId);
        source->setDeleteRequester([this] { ++deleteRequests; });
        source->addDelegate(&delegate);
        loadAndWait(*source);
        return source;
    }

    std::shared_ptr<BubbleItem> bubbleAt(const BubbleDataSource &source, int row)
    {
        return std::dynamic_pointer_cast<BubbleItem>(source.allItems().value(row));
    }

    // Runs a delete and turns the event loop until it reports; answers whether it committed.
    bool deleteAndWait(BubbleDataSource &source)
    {
        std::optional<bool> outcome;
        source.deleteSelectedItems([&](bool committed) { outcome = committed; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
        return outcome.value_or(false);
    }

    void selectAll(BubbleDataSource &source)
    {
        for (const TableItemPtr &item : source.allItems())
            if (auto bubble = std::dynamic_pointer_cast<BubbleItem>(item))
                bubble->setSelected(true);
    }

    RecordingModelDelegate delegate;
    int deleteRequests = 0;
    QList<QVariantMap> deletedNotes;
};

TEST_F(BubbleDataSourceTest, SeparatorsFollowGapsOfMoreThanAnHour)
{
    struct Case
    {
        const char *name;
        QStringList stamps; // a null entry stores NULL
        QString shape;
    };
    // Unreadable stamps that sort between readable ones.
    const QString bad = u"2023-11-14 22:5x"_s;
    const QString badEarly = u"2023-11-14 22:0x"_s;
    const std::vector<Case> cases = {
        {"empty thread", {}, u""_s},
        {"first message always", {stamp(0)}, u"DB"_s},
        {"3599 s apart", {stamp(0), stamp(3599)}, u"DBB"_s},
        {"3601 s apart", {stamp(0), stamp(3601)}, u"DBDB"_s},
        {"two hours then minutes", {stamp(0), stamp(7200), stamp(7300)}, u"DBDBB"_s},
        // An unreadable time gives no separator and does not move the previous time.
        {"malformed keeps previous", {stamp(0), bad, stamp(3000)}, u"DBBB"_s},
        {"null keeps previous", {stamp(0), QString(), stamp(3000)}, u"BDBB"_s},
        {"malformed first", {badEarly, stamp(0)}, u"BDB"_s},
    };
    for (const Case &c : cases) {
        exec(u"DELETE FROM messages"_s);
        for (const QString &s : c.stamps)
            addMessage(s, u"hi"_s);
        auto source = loaded();
        // SQLite sorts NULL first and text by its characters, which the shapes above follow.
        EXPECT_EQ(shape(*source), c.shape) << c.name;
    }
}

TEST_F(BubbleDataSourceTest, LoadReadsEveryFieldInTimeOrder)
{
    addMessage(stamp(100), u"  second \n"_s, 0, 501, KolvoMessage::MessageStatusDelivered);
    addMessage(stamp(0), u"first"_s, 1, 500);
    addMessage(stamp(200), u"   "_s, 2);
    addMessage(stamp(300), QString(), 1);
    addMessage(stamp(50), u"elsewhere"_s, 1, {}, 0, otherThreadId);

    auto source = loaded();
    ASSERT_EQ(shape(*source), u"DBBBB"_s);
    EXPECT_EQ(delegate.calls, (QStringList{u"start"_s, u"finish"_s}));

    const BubbleMessage first = bubbleAt(*source, 1)->message();
    EXPECT_EQ(first.text, u"first"_s);
    EXPECT_TRUE(first.inbound);
    EXPECT_FALSE(first.systemMsg);
    EXPECT_EQ(first.serverMessageId, 500);

    const auto second = bubbleAt(*source, 2);
    // Blanks go from both ends; the line break stays.
    EXPECT_EQ(second->message().text, u"second \n"_s);
    EXPECT_FALSE(second->message().inbound);
    EXPECT_EQ(second->message().status, KolvoMessage::MessageStatusDelivered);

    const auto system = bubbleAt(*source, 3);
    EXPECT_TRUE(system->message().inbound);
    EXPECT_TRUE(system->message().systemMsg);
    EXPECT_EQ(system->message().serverMessageId, 0);
    EXPECT_EQ(system->displayText(), BubbleItem::kBlankMessageText);
    EXPECT_EQ(bubbleAt(*source, 4)->displayText(), BubbleItem::kBlankMessageText);

    EXPECT_EQ(source->parties().size(), 2);
    EXPECT_TRUE(engineHooks->errors().empty());
}

TEST_F(BubbleDataSourceTest, InitialItemIsTheNewestMatchIgnoringCase)
{
    const struct
    {
        QString search;
        int expectedRow; // -1 for none
    } cases[] = {
        {u"abc"_s, 3}, {u"  ABC "_s, 3}, {u"xyz"_s, -1},
        {u""_s, -1},   {u"blank"_s, -1}, {u"first"_s, 1},
    };
    addMessage(stamp(0), u"first ABC"_s);
    addMessage(stamp(10), u"nothing"_s);
    addMessage(stamp(20), u"xAbCx"_s);
    addMessage(stamp(30), u" "_s); // the placeholder text never matches
    for (const auto &c : cases) {
        auto source = std::make_shared<BubbleDataSource>(threadId);
        source->setSearchText(c.search);
        loadAndWait(*source);
        const IndexPath path = source->indexPathForObject(source->initialItem());
        EXPECT_EQ(path.row, c.expectedRow) << c.search.toStdString();
    }
}

TEST_F(BubbleDataSourceTest, NotificationsKeepTheRowsCurrent)
{
    addMessage(stamp(0), u"one"_s, 0, 700);
    const int lastId = int(addMessage(stamp(60), u"two"_s, 0));

    auto message = [&](int thread, int clientId, qint64 secs) {
        auto m = std::make_shared<KolvoMessage>();
        m->setThreadId(thread);
        m->setClientMessageId(clientId);
        m->setText(u"new"_s);
        m->setTimeStamp(QDateTime::fromSecsSinceEpoch(1700000000 + secs, Qt::UTC));
        return m;
    };
    auto added = [](const std::shared_ptr<KolvoMessage> &m) {
        NotificationCenter::defaultCenter().post(
            Sender::kMessageAddedNotification, nullptr,
            {{u"message"_s, QVariant::fromValue(m)}, {u"is_retriever"_s, true}});
    };
    std::shared_ptr<BubbleDataSource> source;
    auto status = [](int clientId, int newStatus) {
        NotificationCenter::defaultCenter().post(
            Sender::kMessageStatusChangedNotification, nullptr,
            {{u"client_message_id"_s, clientId}, {u"new_status"_s, newStatus}});
    };

    const struct
    {
        const char *name;
        std::function<void()> post;
        QString shape;
        QStringList calls;
    } steps[] = {
        {"other thread", [&] { added(message(otherThreadId, 900, 100)); }, u"DBB"_s, {}},
        {"already shown", [&] { added(message(threadId, lastId, 100)); }, u"DBB"_s, {}},
        {"within the hour", [&] { added(message(threadId, 901, 120)); }, u"DBBB"_s, {u"refresh"_s}},
        {"two hours later",
         [&] { added(message(threadId, 902, 7320)); },
         u"DBBBDB"_s,
         {u"refresh"_s}},
        // The row index counts the separators.
        {"status of a shown bubble", [&] { status(902, 2); }, u"DBBBDB"_s, {u"update 5"_s}},
        {"status of an unknown id", [&] { status(12345, 2); }, u"DBBBDB"_s, {}},
        {"receive reloads",
         [&] {
             addMessage(stamp(90000), u"received"_s);
             NotificationCenter::defaultCenter().post(Retriever::kGotMessagesNotification);
             // The rows are read again on a worker.
             EXPECT_TRUE(source->isLoading());
             EXPECT_TRUE(waitUntil([&] { return !source->isLoading(); }));
         },
         u"DBBDB"_s,
         {u"start"_s, u"finish"_s}},
    };
    source = loaded();
    for (const auto &step : steps) {
        delegate.calls.clear();
        step.post();
        EXPECT_EQ(shape(*source), step.shape) << step.name;
        EXPECT_EQ(delegate.calls, step.calls) << step.name;
    }
}

TEST_F(BubbleDataSourceTest, MessageAddedToAnEmptyThreadGetsNoSeparator)
{
    auto source = loaded();
    auto m = std::make_shared<KolvoMessage>();
    m->setThreadId(threadId);
    m->setClientMessageId(5);
    source->senderMessageAdded(m);
    EXPECT_EQ(shape(*source), u"B"_s);
}

TEST_F(BubbleDataSourceTest, DeleteRemovesRowsAndRecordsOnlyKnownServerIds)
{
    addMessage(stamp(0), u"a"_s, 1, 600);
    addMessage(stamp(10), u"unsent, stays"_s, 0); // NULL server id
    const qint64 unsent = addMessage(stamp(20), u"unsent, goes"_s, 0);
    addMessage(stamp(7200), u"c"_s, 1, 601);
    addMessage(stamp(7210), u"d"_s, 1, 0);
    // Statuses of a message that stays, of one deleted below and of one long gone.
    for (const int server : {600, 601, 999})
        exec(u"INSERT INTO statuses (server_message_id, recipient_id, status) VALUES (?,1,2)"_s,
             {server});

    NotificationCenter::defaultCenter().addObserver(
        this, BubbleDataSource::kMessageDeletedNotification,
        [this](const Notification &note) { deletedNotes << note.userInfo; });

    auto source = loaded();
    ASSERT_EQ(shape(*source), u"DBBBDBB"_s);
    // The whole later block, and one unsent message of the first.
    bubbleAt(*source, 3)->setSelected(true);
    bubbleAt(*source, 5)->setSelected(true);
    bubbleAt(*source, 6)->setSelected(true);
    delegate.calls.clear();

    ASSERT_TRUE(deleteAndWait(*source));
    // Rows go at their current index; the separator left last goes too.
    EXPECT_EQ(delegate.calls,
              (QStringList{u"delete 3"_s, u"delete 4"_s, u"delete 4"_s, u"delete 3"_s}));
    EXPECT_EQ(shape(*source), u"DBB"_s);

    EXPECT_EQ(rows(u"SELECT text FROM messages ORDER BY time_stamp"_s),
              (QList<QStringList>{{u"a"_s}, {u"unsent, stays"_s}}));
    // Neither a NULL nor a 0 server id is recorded: the server could never confirm them.
    EXPECT_EQ(rows(u"SELECT server_message_id FROM deleted_messages ORDER BY 1"_s),
              (QList<QStringList>{{u"601"_s}}));
    // The NULL id of the unsent message that stays does not keep the orphans.
    EXPECT_EQ(rows(u"SELECT server_message_id FROM statuses"_s), (QList<QStringList>{{u"600"_s}}));
    EXPECT_EQ(rows(u"SELECT unread_message_count FROM threads WHERE thread_id=?"_s, {threadId}),
              (QList<QStringList>{{u"0"_s}}));

    ASSERT_TRUE(waitUntil([&] { return deletedNotes.size() == 1; }));
    EXPECT_EQ(deletedNotes.at(0).value(u"thread_id"_s).toInt(), threadId);
    EXPECT_EQ(deletedNotes.at(0).value(u"client_message_ids"_s).toList().size(), 3);
    EXPECT_TRUE(
        deletedNotes.at(0).value(u"client_message_ids"_s).toList().contains(QVariant(int(unsent))));
    EXPECT_EQ(deleteRequests, 1);
    NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(BubbleDataSourceTest, SeparatorBetweenEmptiedBlocksGoes)
{
    addMessage(stamp(0), u"a"_s);
    addMessage(stamp(7200), u"b"_s);
    addMessage(stamp(14400), u"c"_s);
    auto source = loaded();
    ASSERT_EQ(shape(*source), u"DBDBDB"_s);
    bubbleAt(*source, 3)->setSelected(true);
    ASSERT_TRUE(deleteAndWait(*source));
    // Of two separators in a row the earlier goes.
    EXPECT_EQ(shape(*source), u"DBDB"_s);
    EXPECT_EQ(bubbleAt(*source, 3)->message().text, u"c"_s);
}

TEST_F(BubbleDataSourceTest, AppendedMessageIsRecordedWithTheServerIdStoredSince)
{
    auto source = loaded();
    // The send path posts its object before the server answers, then stores the server id
    // in the row only.
    const int clientId = int(addMessage(stamp(0), u"sent"_s, 0));
    auto m = std::make_shared<KolvoMessage>();
    m->setThreadId(threadId);
    m->setClientMessageId(clientId);
    source->senderMessageAdded(m);
    exec(u"UPDATE messages SET server_message_id=4242 WHERE client_message_id=?"_s, {clientId});

    selectAll(*source);
    ASSERT_TRUE(deleteAndWait(*source));
    EXPECT_EQ(rows(u"SELECT server_message_id FROM deleted_messages"_s),
              (QList<QStringList>{{u"4242"_s}}));
}

TEST_F(BubbleDataSourceTest, ManySelectedBubblesGoInPassesOfAHundred)
{
    {
        SqliteConnection connection = SqliteConnection::open();
        ASSERT_EQ(connection.exec(u"BEGIN"_s), SQLITE_OK);
        for (int i = 0; i < 250; ++i) {
            SqliteStatement insert(connection,
                                   u"INSERT INTO messages (thread_id, time_stamp, text, "
                                   "is_inbound, server_message_id) VALUES (?,?,'m',1,?)"_s);
            insert.bind(1, qint64(threadId));
            insert.bind(2, stamp(i));
            insert.bind(3, qint64(1000 + i));
            ASSERT_EQ(insert.step(), SQLITE_DONE);
        }
        ASSERT_EQ(connection.exec(u"COMMIT"_s), SQLITE_OK);
    }
    int notes = 0;
    NotificationCenter::defaultCenter().addObserver(this,
                                                    BubbleDataSource::kMessageDeletedNotification,
                                                    [&](const Notification &) { ++notes; });

    auto source = loaded();
    selectAll(*source);
    ASSERT_TRUE(deleteAndWait(*source));
    ASSERT_TRUE(waitUntil([&] { return notes == 3; }));
    EXPECT_EQ(deleteRequests, 3);
    EXPECT_EQ(shape(*source), u""_s);
    EXPECT_EQ(countRows(u"messages"_s), 0);
    EXPECT_EQ(countRows(u"deleted_messages"_s), 250);
    NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(BubbleDataSourceTest, FailedDeleteKeepsTheBubblesAndTheRows)
{
    addMessage(stamp(0), u"a"_s, 1, 800);
    addMessage(stamp(10), u"b"_s, 1, 801);
    // A statement of the pass fails after the first messages went: nothing may stay done.
    exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON threads BEGIN SELECT RAISE(ABORT, 'no'); END"_s);
    int notes = 0;
    NotificationCenter::defaultCenter().addObserver(this,
                                                    BubbleDataSource::kMessageDeletedNotification,
                                                    [&](const Notification &) { ++notes; });

    auto source = loaded();
    selectAll(*source);
    delegate.calls.clear();
    EXPECT_FALSE(deleteAndWait(*source));

    EXPECT_EQ(shape(*source), u"DBB"_s);
    EXPECT_EQ(source->bubbleCount(), 2);
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_EQ(countRows(u"messages"_s), 2);
    EXPECT_EQ(countRows(u"deleted_messages"_s), 0);
    EXPECT_EQ(engineHooks->errors().size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(deleteRequests, 0);
    EXPECT_FALSE(source->isDeleting());

    // The bubbles can be deleted again once the database allows it.
    exec(u"DROP TRIGGER refuse"_s);
    EXPECT_TRUE(deleteAndWait(*source));
    EXPECT_EQ(shape(*source), u""_s);
    NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(BubbleDataSourceTest, DeleteWaitsOffTheMainThreadWhileTheFileIsLocked)
{
    addMessage(stamp(0), u"a"_s, 1, 900);
    auto source = loaded();
    selectAll(*source);

    // Another writer holds the file; the call returns at once and the rows stay meanwhile.
    SqliteConnection writer = SqliteConnection::open();
    ASSERT_EQ(writer.exec(u"BEGIN IMMEDIATE"_s), SQLITE_OK);
    std::optional<bool> outcome;
    source->deleteSelectedItems([&](bool committed) { outcome = committed; });
    EXPECT_TRUE(source->isDeleting());
    EXPECT_FALSE(outcome.has_value());
    EXPECT_EQ(shape(*source), u"DB"_s);

    ASSERT_EQ(writer.exec(u"COMMIT"_s), SQLITE_OK);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 60000));
    EXPECT_TRUE(*outcome);
    EXPECT_EQ(shape(*source), u""_s);
}

TEST_F(BubbleDataSourceTest, OnlyBubblesAreEditableAndLookupsStayInRange)
{
    addMessage(stamp(0), u"a"_s);
    auto source = loaded();
    EXPECT_EQ(source->numberOfRowsInSection(nullptr, 0), 2);
    EXPECT_FALSE(source->canEditRowAtIndexPath(nullptr, IndexPath::indexPathForRow(0, 0)));
    EXPECT_TRUE(source->canEditRowAtIndexPath(nullptr, IndexPath::indexPathForRow(1, 0)));
    EXPECT_EQ(source->objectForRowAtIndexPath(nullptr, IndexPath::indexPathForRow(2, 0)), nullptr);
    EXPECT_FALSE(source->indexPathForObject(std::make_shared<DateItem>()).isValid());
}

// The rows come from a worker; while a reload runs the rows shown stay, and a newer load wins
// over an older one that finishes after it (the older one read the store before the new message).
TEST_F(BubbleDataSourceTest, ANewerLoadWinsOverASlowerOlderOne)
{
    addMessage(stamp(0), u"one"_s);
    auto source = loaded();
    ASSERT_EQ(shape(*source), u"DB"_s);

    HeldFirstRead held;
    source->setSnapshotReader(held.reader());
    delegate.calls.clear();
    addMessage(stamp(60), u"two"_s);
    source->load(false);
    ASSERT_TRUE(waitUntil([&] { return held.calls() == 1; }));
    EXPECT_TRUE(source->isLoading());
    // The held read has the store with both messages, but nothing is delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(shape(*source), u"DB"_s);

    // A newer load (after a third message) supersedes it: the held read, once it ends, delivers
    // nothing, and the newer one delivers the three messages.
    addMessage(stamp(120), u"three"_s);
    source->load(false);
    EXPECT_TRUE(source->isLoading());
    held.release();
    ASSERT_TRUE(waitUntil([&] { return !source->isLoading() && held.finished() == 2; }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(shape(*source), u"DBBB"_s);
    EXPECT_EQ(bubbleAt(*source, 3)->message().text, u"three"_s);
    EXPECT_EQ(delegate.calls, (QStringList{u"start"_s, u"finish"_s}));
}

// A message sent while a load runs is shown at once, and the load that could have missed it is
// followed by one that cannot.
TEST_F(BubbleDataSourceTest, AMessageAddedDuringALoadIsNotLostWhenTheLoadDelivers)
{
    addMessage(stamp(0), u"one"_s);
    auto source = loaded();
    HeldFirstRead held;
    source->setSnapshotReader(held.reader());
    source->load(false);
    ASSERT_TRUE(waitUntil([&] { return held.calls() == 1; }));

    // The sender stores the message, then tells the models.
    const int sent = int(addMessage(stamp(30), u"sent meanwhile"_s, 0));
    auto message = std::make_shared<KolvoMessage>();
    message->setThreadId(threadId);
    message->setClientMessageId(sent);
    message->setText(u"sent meanwhile"_s);
    message->setTimeStamp(KolvoAdditions::dateFromKolvoTimestamp(stamp(30)));
    source->senderMessageAdded(message);
    EXPECT_EQ(shape(*source), u"DBB"_s);

    held.release();
    ASSERT_TRUE(waitUntil([&] { return !source->isLoading() && held.finished() == 2; }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(shape(*source), u"DBB"_s);
}

// The parties come with the rows as plain values, with the names they show and the title.
TEST_F(BubbleDataSourceTest, PartiesArriveAsPlainValuesWithTheTitle)
{
    auto source = loaded();
    const QList<ThreadParty> parties = source->parties();
    ASSERT_EQ(parties.size(), 2);
    QStringList names;
    for (const ThreadParty &party : parties) {
        EXPECT_TRUE(party.hasRow);
        EXPECT_GT(party.recipientId(), 0);
        EXPECT_FALSE(party.phoneNumber.isEmpty());
        names << party.compositeName;
        // A recipient for sending is made from the row, already loaded.
        const auto recipient = party.makeRecipient();
        ASSERT_NE(recipient, nullptr);
        EXPECT_TRUE(recipient->isLoaded());
        EXPECT_EQ(recipient->recipientId(), party.recipientId());
    }
    names.sort();
    EXPECT_EQ(source->title(), names.join(u','));

    // A store that cannot be read keeps the rows and reports once.
    source->setSnapshotReader([](qint64 id) {
        ThreadSnapshot failed;
        failed.threadId = id;
        failed.partiesFailure = StoreError{SQLITE_IOERR, SQLITE_IOERR, u"disk I/O error"_s, {}};
        failed.messagesFailure = failed.partiesFailure;
        return failed;
    });
    addMessage(stamp(0), u"unseen"_s);
    const QString before = shape(*source);
    loadAndWait(*source);
    EXPECT_EQ(shape(*source), before);
    EXPECT_EQ(engineHooks->errors().size(), 1u);
}
