/*
 * Each test writes people, threads and messages straight into the store, lets the model build its
 * rows with loadFromDb, calls one operation and then checks both sides: the tables through SQL,
 * the rows and delegate calls through the model and the recorder. The order matters, since
 * operations that work on a row find none until a load has run. Recorded calls are cleared after
 * the load, so that its own "finish" is not counted. Deletes finish asynchronously and two tests
 * call from a second thread, so results that come through the event loop are awaited.
 */
#include "InboxFixture.h"

#include <sqlite3.h>

#include <thread>

// The operations the thread screen and the receive pass call: unread counts, the thread's
// display name, thread deletes and the thread of a server id.
class HeaderDataSourceTest : public InboxFixture
{
};

TEST_F(HeaderDataSourceTest, SharedInstanceIsOneObjectUntilReset)
{
    HeaderDataSource *first = &HeaderDataSource::sharedInstance();
    EXPECT_EQ(first, &HeaderDataSource::sharedInstance());
    model().search(u"kept"_s);
    HeaderDataSource::resetSharedInstanceForTesting();
    // A new object may be given the address of the old one, so the reset is proved by state: the
    // search text "kept" is gone.
    EXPECT_TRUE(model().searchText().isNull());
}

TEST_F(HeaderDataSourceTest, ResetUnreadCountClearsTheStoreAndTheRow)
{
    const int ann = person(u"+15550001111"_s, u"Ann"_s);
    // The unread count 3 is stored with the thread and does not follow from its messages, of which
    // there are two.
    const int id = thread({ann}, 3);
    message(id, 0, u"one"_s);
    message(id, 10, u"two"_s);
    model().loadFromDb();
    ASSERT_EQ(model().itemForThreadId(id)->unreadMessageCount(), 3);
    // Holding the shared pointer keeps the old row object alive, which shows below that the model
    // puts a changed copy in its place and leaves the old one untouched.
    const HeaderItemPtr before = model().itemForThreadId(id);
    recorder.calls.clear();

    EXPECT_EQ(model().resetUnreadMessageCountForThreadId(id), 0);

    EXPECT_EQ(rows(u"SELECT unread_message_count FROM threads WHERE thread_id=?"_s, {id}),
              QList<QStringList>{{u"0"_s}});
    const HeaderItemPtr after = model().itemForThreadId(id);
    EXPECT_EQ(after->unreadMessageCount(), 0);
    // The other fields must survive the replacement: two messages, and the text of the one stored
    // at second 10.
    EXPECT_EQ(after->messageCount(), 2);
    EXPECT_EQ(after->text(), u"two"_s);
    // The published row stays as it was for a cell still drawing it.
    EXPECT_EQ(before->unreadMessageCount(), 3);
    EXPECT_EQ(recorder.calls, QStringList{u"update 0"_s});
}

TEST_F(HeaderDataSourceTest, ResetUnreadCountOnAGivenConnectionAndForAThreadWithoutRow)
{
    const int id = thread({person(u"+15550001111"_s)}, 2);
    SqliteConnection connection = SqliteConnection::open();
    // No row (nothing loaded): the store changes, the answer is success and nobody is told.
    EXPECT_EQ(model().resetUnreadMessageCountForThreadId(id, connection.handle()), 0);
    EXPECT_EQ(rows(u"SELECT unread_message_count FROM threads WHERE thread_id=?"_s, {id}),
              QList<QStringList>{{u"0"_s}});
    // The connection is lent by the caller, so the model must leave it open.
    EXPECT_TRUE(connection.isOpen());
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST_F(HeaderDataSourceTest, DisplayNameSortsNamesAndFallsBackToTheNumber)
{
    struct Case
    {
        const char *label;
        QList<int> members;
        QString expected;
    };
    const int zed = person(u"+15550001111"_s, u"Zed"_s);
    const int amy = person(u"+15550002222"_s, u"Amy"_s);
    // No name is given, so the expected text is the formatted number. It sorts before "Zed" like
    // any other name.
    const int nameless = person(u"5550003333"_s);
    const Case cases[] = {
        {"one", {zed}, u"Zed"_s},
        {"sorted, no blank", {zed, amy}, u"Amy,Zed"_s},
        {"a nameless recipient shows its number",
         {zed, nameless},
         KolvoAdditions::stringAsPhoneNumber(u"5550003333"_s) + u",Zed"_s},
        {"no recipients", {}, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const int id = thread(c.members);
        EXPECT_EQ(model().displayNameForThreadId(id), c.expected);
    }
}

TEST_F(HeaderDataSourceTest, DisplayNameIsNullWhenTheStoreCannotBeRead)
{
    const int id = thread({person(u"+15550001111"_s, u"Ann"_s)});
    // With the table gone the query itself fails, which differs from a thread without recipients:
    // that gives an empty name, this a null one.
    exec(u"DROP TABLE thread_recipients"_s);
    EXPECT_TRUE(model().displayNameForThreadId(id).isNull());
    // The null answer is the whole report; the engine's error hook hears nothing.
    EXPECT_TRUE(engineHooks->errors().empty());
}

TEST_F(HeaderDataSourceTest, DeleteThreadRecordsOnlyKnownServerIdsAndAsksTheServerAfterCommit)
{
    const int ann = person(u"+15550001111"_s, u"Ann"_s);
    const int bob = person(u"+15550002222"_s, u"Bob"_s);
    const int doomed = thread({ann, bob});
    const int kept = thread({bob});
    // The three messages of this thread cover the kinds of server id: a real one too large for 32
    // bits, none at all, and 0. The first alone may end up in deleted_messages.
    message(doomed, 0, u"sent"_s, 5000000000LL);
    message(doomed, 5, u"unsent"_s);
    message(doomed, 6, u"zero"_s, 0);
    message(kept, 7, u"stays"_s, 77);
    exec(
        u"INSERT INTO statuses (server_message_id, recipient_id, status) VALUES (5000000000,?,2)"_s,
        {ann});
    exec(u"INSERT INTO statuses (server_message_id, recipient_id, status) VALUES (77,?,2)"_s,
         {bob});
    model().loadFromDb();
    // The kept thread's message at second 7 is newer than the last one at second 6, so the doomed
    // thread is row 1. That is the index in "delete 1" below.
    ASSERT_EQ(threadIds(), (QList<int>{kept, doomed}));

    // The server is asked only once the delete is in the file for every other reader.
    QList<QStringList> messagesSeenByRequest;
    // This replaces the fixture's requester, so it has to count the request itself.
    model().setDeleteRequester([&] {
        ++deleteRequests;
        messagesSeenByRequest =
            rows(u"SELECT count(*) FROM messages WHERE thread_id=?"_s, {doomed});
    });
    recorder.calls.clear();
    EXPECT_TRUE(deleteAndWait(doomed));

    EXPECT_EQ(recorder.calls, QStringList{u"delete 1"_s});
    EXPECT_EQ(threadIds(), QList<int>{kept});
    EXPECT_EQ(deleteRequests, 1);
    // The count was read while the request was being made. A request sent before the commit would
    // have seen the three messages still there.
    EXPECT_EQ(messagesSeenByRequest, QList<QStringList>{{u"0"_s}});
    EXPECT_EQ(rows(u"SELECT server_message_id FROM deleted_messages"_s),
              QList<QStringList>{{u"5000000000"_s}});
    EXPECT_EQ(rows(u"SELECT count(*) FROM threads WHERE thread_id=?"_s, {doomed}),
              QList<QStringList>{{u"0"_s}});
    EXPECT_EQ(rows(u"SELECT count(*) FROM thread_recipients WHERE thread_id=?"_s, {doomed}),
              QList<QStringList>{{u"0"_s}});
    // The orphaned status went although unsent messages (NULL server ids) remain elsewhere.
    message(kept, 8, u"unsent elsewhere"_s);
    EXPECT_EQ(rows(u"SELECT server_message_id FROM statuses"_s), QList<QStringList>{{u"77"_s}});
    // Both belong to the kept thread: the one from second 7 and the unsent one just added.
    EXPECT_EQ(countRows(u"messages"_s), 2);
}

TEST_F(HeaderDataSourceTest, OrphanedStatusesGoEvenWhileAnUnsentMessageExists)
{
    const int ann = person(u"+15550001111"_s, u"Ann"_s);
    const int doomed = thread({ann});
    const int other = thread({person(u"+15550002222"_s)});
    message(doomed, 0, u"sent"_s, 42);
    // This message has a NULL server id. In SQL, "x NOT IN (list)" is not true for any x once the
    // list holds a NULL, so a cleanup written that way would leave the status of message 42
    // behind.
    message(other, 1, u"unsent"_s);
    exec(u"INSERT INTO statuses (server_message_id, recipient_id, status) VALUES (42,?,2)"_s,
         {ann});
    model().loadFromDb();
    EXPECT_TRUE(deleteAndWait(doomed));
    EXPECT_EQ(countRows(u"statuses"_s), 0);
}

TEST_F(HeaderDataSourceTest, FailedDeleteStoresNothingAndAsksNoServerDelete)
{
    const int id = thread({person(u"+15550001111"_s, u"Ann"_s)});
    message(id, 0, u"a"_s, 900);
    model().loadFromDb();
    // A later statement of the transaction fails after the messages went.
    exec(u"CREATE TRIGGER refuse BEFORE DELETE ON threads BEGIN SELECT RAISE(ABORT, 'no'); END"_s);

    EXPECT_FALSE(deleteAndWait(id));

    EXPECT_EQ(deleteRequests, 0);
    // The rollback brings the message back and drops the record of its server id, so store and
    // server still agree about the thread.
    EXPECT_EQ(countRows(u"messages"_s), 1);
    EXPECT_EQ(countRows(u"deleted_messages"_s), 0);
    EXPECT_EQ(engineHooks->errors().size(), 1u);
    // The row stays gone until the next rebuild brings it back.
    EXPECT_TRUE(model().allItems().isEmpty());
    // The store kept the thread, so a fresh load is enough to show it again.
    model().loadFromDb();
    EXPECT_EQ(threadIds(), QList<int>{id});
}

TEST_F(HeaderDataSourceTest, DeleteOfAThreadWithoutRowChangesNothing)
{
    const int id = thread({person(u"+15550001111"_s)});
    message(id, 0, u"a"_s, 1);
    // Not loaded: the model has no row for the thread.
    EXPECT_FALSE(deleteAndWait(id));
    // A thread unknown to the model is refused before the store is touched, and the server is not
    // asked either.
    EXPECT_EQ(countRows(u"messages"_s), 1);
    EXPECT_EQ(deleteRequests, 0);
}

TEST_F(HeaderDataSourceTest, StaleRowIndexNeverDeletesAnotherThread)
{
    // Its message is at second 0 and the other thread's at second 10, so the older thread is row 1
    // and the newer one row 0.
    const int older = thread({person(u"+15550001111"_s, u"Old"_s)});
    const int newer = thread({person(u"+15550002222"_s, u"New"_s)});
    message(older, 0, u"a"_s, 1);
    message(newer, 10, u"b"_s, 2);
    model().loadFromDb();
    const HeaderItemPtr olderRow = model().itemForThreadId(older);

    // The screen's path is out of date: row 0 is the newer thread by now.
    std::optional<bool> outcome;
    // Item and path disagree on purpose. The item decides which thread goes; trusting the path
    // would delete the newer thread.
    model().deleteItem(olderRow, IndexPath::indexPathForRow(0, 0),
                       [&](bool committed) { outcome = committed; });
    // The outcome arrives through the event loop, and the optional tells "not answered yet" from
    // "answered false".
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));

    EXPECT_EQ(threadIds(), QList<int>{newer});
    EXPECT_EQ(rows(u"SELECT DISTINCT thread_id FROM messages"_s),
              QList<QStringList>{{QString::number(newer)}});
    // The index told to delegates is where the item really was, not the 0 that was passed in.
    EXPECT_EQ(recorder.calls.last(), u"delete 1"_s);
}

TEST_F(HeaderDataSourceTest, SwipeDeleteRemovesTheRowAtThePath)
{
    // This thread gets the message at second 10 and is row 0; the second thread, at second 0, is
    // row 1, the one swiped away.
    const int first = thread({person(u"+15550001111"_s, u"A"_s)});
    const int second = thread({person(u"+15550002222"_s, u"B"_s)});
    message(first, 10, u"a"_s);
    message(second, 0, u"b"_s);
    model().loadFromDb();
    model().commitEditingStyle(nullptr, TableViewDataSource::EditingStyle::Delete,
                               IndexPath::indexPathForRow(1, 0));
    // Past the end: nothing.
    model().commitEditingStyle(nullptr, TableViewDataSource::EditingStyle::Delete,
                               IndexPath::indexPathForRow(5, 0));
    // The swipe takes no completion callback, so the end is seen from outside: first the thread
    // pool falls idle, then the server request is counted.
    EXPECT_TRUE(waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    EXPECT_TRUE(waitUntil([this] { return deleteRequests == 1; }));
    EXPECT_EQ(threadIds(), QList<int>{first});
    EXPECT_EQ(countRows(u"messages"_s), 1);
}

TEST_F(HeaderDataSourceTest, ThreadForServerMessageId)
{
    const int id = thread({person(u"+15550001111"_s)});
    // 9000000000 does not fit in 32 bits, so an id cut short anywhere on the way would not be
    // found.
    message(id, 0, u"big"_s, 9000000000LL);
    EXPECT_EQ(model().threadForServerMessageId(9000000000LL), id);
    // An unknown id is an ordinary answer, 0, and is not reported as an error.
    EXPECT_EQ(model().threadForServerMessageId(12345), 0);
    EXPECT_TRUE(engineHooks->errors().empty());
}

TEST_F(HeaderDataSourceTest, CountsFromTheNetworkThreadReachDelegatesOnTheMainThread)
{
    const int id = thread({person(u"+15550001111"_s, u"Ann"_s)});
    message(id, 0, u"first"_s);
    model().loadFromDb();
    message(id, 10, u"second"_s);
    exec(u"UPDATE threads SET unread_message_count=1 WHERE thread_id=?"_s, {id});
    recorder.calls.clear();

    // The receive pass holds the Database lock while it calls; it must not wait for the main
    // thread, which is not turning its event loop here.
    int result = -1;
    // The join below blocks the main thread until the call returns. If the call waited for the
    // main thread, neither side could go on.
    std::thread network([&] {
        std::lock_guard lock(Database::sharedInstance().lock());
        result = model().updateMessageCountsForItemWithThreadId(id, nullptr);
    });
    network.join();

    EXPECT_EQ(result, 0);
    // The row is already new here, although no delegate has been told: the data changes on the
    // calling thread and the announcement waits for the event loop.
    EXPECT_EQ(model().itemForThreadId(id)->text(), u"second"_s);
    EXPECT_EQ(model().itemForThreadId(id)->messageCount(), 2);
    EXPECT_EQ(model().itemForThreadId(id)->unreadMessageCount(), 1);
    EXPECT_TRUE(recorder.calls.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !recorder.calls.isEmpty(); }));
    EXPECT_EQ(recorder.calls, QStringList{u"update 0"_s});
    EXPECT_FALSE(recorder.offMainThread);
}

TEST_F(HeaderDataSourceTest, UnloadFromTheNetworkThreadClosesTheSearchOnTheMainThread)
{
    const int id = thread({person(u"+15550001111"_s, u"Ann"_s)});
    message(id, 0, u"hello"_s);
    model().loadFromDb();
    model().search(u"hell"_s);
    // The search has to finish first, so that there is an open search connection for the unload to
    // close.
    ASSERT_TRUE(waitUntil([] { return !model().isSearching(); }));
    ASSERT_TRUE(model().hasSearchConnection());
    recorder.calls.clear();

    std::thread network([] { model().unload(); });
    network.join();

    EXPECT_TRUE(model().allItems().isEmpty());
    // Still open until the main thread closes it.
    EXPECT_TRUE(model().hasSearchConnection());
    ASSERT_TRUE(waitUntil([] { return !model().hasSearchConnection(); }));
    EXPECT_EQ(recorder.calls, QStringList{u"change"_s});
    EXPECT_FALSE(recorder.offMainThread);
    // Unloading drops the rows and the connection but keeps what the user typed.
    EXPECT_EQ(model().searchText(), u"hell"_s);
}
