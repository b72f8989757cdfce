/*
 * Exercises the SQL layer for messages, threads and recipients on a real SQLite database. A store
 * works on the raw handle of a SqliteConnection, which the tests keep open for as long as the
 * store is used. Results come back as a StoreResult that keeps two outcomes apart: a failure,
 * which carries SQLite's code, its message and the statement's text, and a completed read that may
 * have found nothing. A result has to be checked with ok() before its value is read. The write
 * lock is separate from the stores and is taken by the calling thread.
 */
#include "Classes/engine/MessageStore.h"
#include "Classes/engine/RecipientStore.h"
#include "Classes/engine/ThreadStore.h"
#include "EngineFixture.h"

#include <atomic>
#include <functional>
#include <thread>

class MessageStoreTest : public EngineFixture
{
};

TEST_F(MessageStoreTest, NumberFormsAddOrDropThePlus)
{
    // The conversion is purely textual: a leading plus is dropped, otherwise one is added. It
    // takes no service and does not ask for digits, which is why "alice" becomes "+alice".
    const std::vector<std::pair<QString, QString>> cases = {
        {u"+15552223333"_s, u"15552223333"_s},
        {u"15552223333"_s, u"+15552223333"_s},
        {u"+"_s, u""_s},
        {u"alice"_s, u"+alice"_s},
    };
    for (const auto &[number, other] : cases)
        EXPECT_EQ(RecipientStore::otherNumberForm(number), other) << number.toStdString();
}

TEST_F(MessageStoreTest, ThreadIdentityIsAscendingIdsJoinedByComma)
{
    // The string is the key under which a thread is found, so the same recipients must give the
    // same text in whatever order they are passed.
    EXPECT_EQ(ThreadStore::identityString({40, 3, 12}), u"3,12,40"_s);
    EXPECT_EQ(ThreadStore::identityString({7}), u"7"_s);
    // The ids are sorted as numbers. As text, "100" would come before "9" and the key would be
    // "100,9".
    EXPECT_EQ(ThreadStore::identityString({100, 9}), u"9,100"_s);
    EXPECT_EQ(ThreadStore::identityString({}), u""_s);
}

TEST_F(MessageStoreTest, ThreadOfARecipientSetIsCreatedOnceAndFoundInAnyOrder)
{
    SqliteConnection connection = SqliteConnection::open();
    ThreadStore threads(connection.handle());
    // A creation writes one threads row, with an unread count of 0, and one thread_recipients row
    // for each member.
    const StoreResult<qint64> created = threads.findOrCreate({40, 3, 12});
    ASSERT_TRUE(created.ok());
    const qint64 threadId = *created;
    EXPECT_GT(threadId, 0);
    EXPECT_EQ(rows(u"SELECT recipient_ids, unread_message_count FROM threads"_s),
              (QList<QStringList>{{u"3,12,40"_s, u"0"_s}}));
    // Ordering by rowid shows that the members were inserted in ascending order and not in the
    // order passed, 40, 3, 12.
    EXPECT_EQ(rows(u"SELECT recipient_id FROM thread_recipients WHERE thread_id=? ORDER BY rowid"_s,
                   {threadId}),
              (QList<QStringList>{{u"3"_s}, {u"12"_s}, {u"40"_s}}));

    // The other order sorts to the same key, 3,12,40, so the existing thread is answered and the
    // row counts below stay as they were.
    const StoreResult<qint64> again = threads.findOrCreate({12, 40, 3});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, threadId);
    EXPECT_EQ(countRows(u"threads"_s), 1);
    EXPECT_EQ(countRows(u"thread_recipients"_s), 3);
}

TEST_F(MessageStoreTest, FailedThreadLookupAnswersTheResultAndNoThread)
{
    SqliteConnection connection = SqliteConnection::open();
    // With the table gone the lookup itself fails. That must reach the caller as a failure and not
    // be taken for "no such thread", which would lead to an insert.
    ASSERT_EQ(connection.exec(u"DROP TABLE threads"_s), SQLITE_OK);
    const StoreResult<qint64> thread = ThreadStore(connection.handle()).findOrCreate({1});
    ASSERT_FALSE(thread.ok());
    EXPECT_EQ(thread.code(), SQLITE_ERROR);
}

TEST_F(MessageStoreTest, StatementsRunWithTheirValuesBound)
{
    // Each statement of the catalogue prepares against the real schema.
    const std::vector<const char *> statements = {
        MessageStore::kSelectSenderSql,
        MessageStore::kInsertSenderSql,
        MessageStore::kSelectThreadSql,
        MessageStore::kInsertThreadSql,
        MessageStore::kInsertThreadRecipientSql,
        MessageStore::kInsertReceivedMessageSql,
        MessageStore::kIncrementUnreadCountSql,
        MessageStore::kInsertSentMessageSql,
        MessageStore::kSelectMessagesWithStatusSql,
        MessageStore::kSelectThreadDestinationsSql,
        MessageStore::kUpdateServerMessageIdSql,
        MessageStore::kUpdateStatusByClientMessageIdSql,
        MessageStore::kSelectStatusByServerMessageIdSql,
        MessageStore::kDeleteStatusesSql,
        MessageStore::kInsertStatusSql,
        MessageStore::kUpdateStatusByServerMessageIdSql,
        MessageStore::kDeleteOrphanedStatusesSql,
        MessageStore::kSelectRecipientByDestinationSql,
        MessageStore::kSelectRecipientByIdSql,
        MessageStore::kInsertRecipientSql,
        MessageStore::kUpdateDisplayNameAndImageUrlSql,
        MessageStore::kSelectLinkSql,
        MessageStore::kUpdateLinkSql,
        MessageStore::kSelectLinkedRecipientsSql,
        MessageStore::kUnlinkSql,
        MessageStore::kSelectDeletedMessagesSql,
        MessageStore::kDeleteDeletedMessageSql,
        MessageStore::kSelectUserTablesSql,
        MessageStore::kDeleteDeletedMessagesWithoutIdSql,
    };
    SqliteConnection connection = SqliteConnection::open();
    for (const char *sql : statements) {
        // Preparing compiles the statement against the tables without running it, so a misspelt
        // table or column shows up here even when no other test runs that statement.
        SqliteStatement statement(connection, QString::fromLatin1(sql));
        EXPECT_TRUE(statement.isValid()) << sql << ": " << connection.lastError().toStdString();
        // A percent sign would hint at a format placeholder such as %d. Values have to go in
        // through bind(), so the catalogue holds none, which also rules out a LIKE pattern written
        // into the text.
        EXPECT_EQ(QString::fromLatin1(sql).count(u'%'), 0) << sql;
    }
}

TEST_F(MessageStoreTest, SentMessagesWithoutServerIdsCoexist)
{
    SqliteConnection connection = SqliteConnection::open();
    SqliteStatement insert(connection, QString::fromLatin1(MessageStore::kInsertSentMessageSql));
    // The server id is unique, yet SQLite treats NULLs as distinct in a unique index, so both rows
    // are accepted. A 0 standing for "no id yet" would make the second insert fail.
    for (int i = 0; i < 2; ++i) {
        insert.bind(1, 1);
        insert.bind(2, u"2024-01-02 03:04:05.006"_s);
        insert.bind(3, u"hello"_s);
        insert.bindNull(4);
        insert.bind(5, 3);
        EXPECT_EQ(insert.step(), SQLITE_DONE);
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // second round depends on this call.
        insert.reset();
    }
    EXPECT_EQ(rows(u"SELECT count(*) FROM messages WHERE status=3 AND server_message_id IS NULL"_s)
                  .value(0)
                  .value(0),
              u"2"_s);
}

TEST_F(MessageStoreTest, OrphanedStatusesGoEvenWhileAnUnsentMessageExists)
{
    exec(u"INSERT INTO messages (server_message_id, thread_id, is_inbound) VALUES (10, 1, 0)"_s);
    // The NULL id is what matters here. In SQL, 11 NOT IN (10, NULL) is NULL and not true, so a
    // delete written in that form would remove nothing for as long as an unsent message exists.
    exec(u"INSERT INTO messages (server_message_id, thread_id, is_inbound, status) VALUES "
         u"(NULL, 1, 0, 3)"_s);
    exec(u"INSERT INTO statuses (server_message_id, recipient_id, status) VALUES (10, 1, 2)"_s);
    exec(u"INSERT INTO statuses (server_message_id, recipient_id, status) VALUES (11, 1, 2)"_s);
    // Status 10 belongs to a stored message and stays, while 11 has none and goes.
    exec(QString::fromLatin1(MessageStore::kDeleteOrphanedStatusesSql));
    EXPECT_EQ(rows(u"SELECT server_message_id FROM statuses"_s), (QList<QStringList>{{u"10"_s}}));
}

TEST_F(MessageStoreTest, WriteLockIsReentrantAndExcludesOtherThreads)
{
    auto outer = MessageStore::writeLock();
    // The second lock on the same thread must not deadlock. Each returned lock stands for one
    // level, and other threads stay out until both are released.
    auto inner = MessageStore::writeLock();
    std::atomic<bool> acquired = false;
    std::thread other([&] {
        auto lock = MessageStore::writeLock();
        acquired = true;
    });
    // The pause gives the other thread time to reach the lock, so a lock that failed to keep it
    // out would show as acquired.
    QThread::msleep(50);
    EXPECT_FALSE(acquired.load());
    // One level is released and the outer one is still held, so the other thread must go on
    // waiting.
    inner.unlock();
    QThread::msleep(20);
    EXPECT_FALSE(acquired.load());
    // This has to come before the join: the other thread is waiting for the lock, and joining it
    // first would never return.
    outer.unlock();
    other.join();
    EXPECT_TRUE(acquired.load());
}

TEST_F(MessageStoreTest, AFailedStatementCarriesItsCodeMessageAndText)
{
    // A case first arranges the trouble, then acts on a connection opened afterwards, and lists
    // what the error must carry.
    struct Case
    {
        const char *name;
        // Breaks the store, or holds it, before the statement's connection opens.
        std::function<void()> arrange;
        std::function<StoreResult<>(sqlite3 *)> act;
        int code;
        QString message;
        const char *statement;
        // SQLite's code alone is not enough, as SQLITE_CONSTRAINT is expected both for an aborting
        // trigger and for a server id stored already. Only the latter counts as a duplicate.
        bool duplicate;
        bool busy;
    };
    // Holds the file for the busy case until the statement has failed.
    std::optional<SqliteConnection> holder;
    const Case cases[] = {
        {"prepare fails", [] { SqliteConnection::open().exec(u"DROP TABLE deleted_messages"_s); },
         [](sqlite3 *db) { return MessageStore(db).deleteDeletedMessage(5); }, SQLITE_ERROR,
         u"no such table: deleted_messages"_s, MessageStore::kDeleteDeletedMessageSql, false,
         false},
        {"step fails",
         [] {
             // The table still exists, so the statement prepares and fails only when it is
             // stepped. RAISE(ABORT) gives SQLITE_CONSTRAINT with the trigger's own text as the
             // message.
             SqliteConnection::open().exec(u"CREATE TRIGGER broken BEFORE INSERT ON statuses BEGIN "
                                           u"SELECT RAISE(ABORT, 'disk full'); END"_s);
         },
         [](sqlite3 *db) { return MessageStore(db).insertStatus(10, 1, 2); }, SQLITE_CONSTRAINT,
         u"disk full"_s, MessageStore::kInsertStatusSql, false, false},
        {"stored already",
         [] {
             SqliteConnection c = SqliteConnection::open();
             EXPECT_TRUE(
                 MessageStore(c.handle()).insertReceivedMessage(10, 1, u"t"_s, u"x"_s, 1).ok());
         },
         [](sqlite3 *db) {
             return MessageStore(db).insertReceivedMessage(10, 1, u"t"_s, u"again"_s, 1);
         },
         SQLITE_CONSTRAINT, u"UNIQUE constraint failed: messages.server_message_id"_s,
         MessageStore::kInsertReceivedMessageSql, true, false},
        {"held by another connection",
         [&holder] {
             // The connection goes into the captured holder because a local one would close at the
             // end of the lambda and let go of the file.
             holder = SqliteConnection::open();
             EXPECT_EQ(holder->exec(u"PRAGMA locking_mode=EXCLUSIVE"_s), SQLITE_OK);
             // BEGIN EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the
             // first access.
             EXPECT_EQ(holder->exec(u"BEGIN EXCLUSIVE"_s), SQLITE_OK);
         },
         [](sqlite3 *db) { return MessageStore(db).setStatus(1, 2); }, SQLITE_BUSY,
         u"database is locked"_s, MessageStore::kUpdateStatusByClientMessageIdSql, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new database, since the earlier ones leave behind a dropped
        // table, a trigger or a stored message.
        ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(true), 0);
        c.arrange();
        SqliteConnection connection = SqliteConnection::open();
        // Without a timeout the busy case fails immediately instead of waiting for a lock that is
        // released only after the call.
        sqlite3_busy_timeout(connection.handle(), 0);
        const StoreResult<> result = c.act(connection.handle());
        // The result is already taken, so the file can be let go here. The next case has to
        // recreate the database and could not do so while it is held.
        holder.reset();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.code(), c.code);
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(result.error().statement, QString::fromUtf8(c.statement));
        EXPECT_EQ(result.error().isDuplicate(), c.duplicate);
        EXPECT_EQ(result.error().isBusy(), c.busy);
    }
}

TEST_F(MessageStoreTest, AMissingRowReadsAsNothingNotAsAFailure)
{
    SqliteConnection connection = SqliteConnection::open();
    sqlite3 *db = connection.handle();
    // Each read answers whether it completed and whether it found something.
    const auto outcome = [](const auto &result) {
        // The first value says that the read completed, the second that it found something. The &&
        // keeps the optional from being read when the result holds a failure.
        return std::make_pair(result.ok(), result.ok() && result->has_value());
    };
    // The results have different value types, so each read is wrapped in a function that reduces
    // it to the same pair. A missing row must give true and false.
    const std::vector<std::pair<const char *, std::function<std::pair<bool, bool>()>>> reads = {
        {"status",
         [&] {
             return outcome(MessageStore(db).statusOfServerMessageId(7));
         }},
        {"local id",
         [&] {
             return outcome(MessageStore(db).clientMessageIdOfServerMessageId(7));
         }},
        {"recipient by id",
         [&] {
             return outcome(RecipientStore(db).recipientWithId(7));
         }},
        {"recipient by destination",
         [&] {
             return outcome(RecipientStore(db).recipientWithDestination(u"+1555"_s, 0));
         }},
        {"sender",
         [&] {
             return outcome(RecipientStore(db).findSender(u"+1555"_s, 0));
         }},
        {"thread by identity",
         [&] {
             return outcome(ThreadStore(db).threadWithIdentity(u"7"_s));
         }},
        {"thread of recipient",
         [&] {
             return outcome(ThreadStore(db).threadOfRecipient(7));
         }},
    };
    for (const auto &[name, read] : reads)
        EXPECT_EQ(read(), std::make_pair(true, false)) << name;

    // Lists of nothing are empty, not failed.
    const auto unsent = MessageStore(db).messagesWithStatus(3);
    // A fatal check, because the next line dereferences the result.
    ASSERT_TRUE(unsent.ok());
    EXPECT_TRUE(unsent->isEmpty());
    const auto destinations = RecipientStore(db).destinationsOfThread(7);
    ASSERT_TRUE(destinations.ok());
    EXPECT_TRUE(destinations->isEmpty());
}
