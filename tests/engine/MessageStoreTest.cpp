#include "Classes/engine/MessageStore.h"
#include "Classes/engine/RecipientStore.h"
#include "Classes/engine/ThreadStore.h"
#include "EngineFixture.h"

#include <atomic>
#include <thread>

class MessageStoreTest : public EngineFixture
{
};

TEST_F(MessageStoreTest, NumberFormsAddOrDropThePlus)
{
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
    EXPECT_EQ(ThreadStore::identityString({40, 3, 12}), u"3,12,40"_s);
    EXPECT_EQ(ThreadStore::identityString({7}), u"7"_s);
    EXPECT_EQ(ThreadStore::identityString({100, 9}), u"9,100"_s);
    EXPECT_EQ(ThreadStore::identityString({}), u""_s);
}

TEST_F(MessageStoreTest, ThreadOfARecipientSetIsCreatedOnceAndFoundInAnyOrder)
{
    SqliteConnection connection = SqliteConnection::open();
    ThreadStore threads(connection.handle());
    const StoreResult<qint64> created = threads.findOrCreate({40, 3, 12});
    ASSERT_TRUE(created.ok());
    const qint64 threadId = *created;
    EXPECT_GT(threadId, 0);
    EXPECT_EQ(rows(u"SELECT recipient_ids, unread_message_count FROM threads"_s),
              (QList<QStringList>{{u"3,12,40"_s, u"0"_s}}));
    EXPECT_EQ(rows(u"SELECT recipient_id FROM thread_recipients WHERE thread_id=? ORDER BY rowid"_s,
                   {threadId}),
              (QList<QStringList>{{u"3"_s}, {u"12"_s}, {u"40"_s}}));

    const StoreResult<qint64> again = threads.findOrCreate({12, 40, 3});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, threadId);
    EXPECT_EQ(countRows(u"threads"_s), 1);
    EXPECT_EQ(countRows(u"thread_recipients"_s), 3);
}

TEST_F(MessageStoreTest, FailedThreadLookupAnswersTheResultAndNoThread)
{
    SqliteConnection connection = SqliteConnection::open();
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
        SqliteStatement statement(connection, QString::fromLatin1(sql));
        EXPECT_TRUE(statement.isValid()) << sql << ": " << connection.lastError().toStdString();
        EXPECT_EQ(QString::fromLatin1(sql).count(u'%'), 0) << sql;
    }
}

TEST_F(MessageStoreTest, SentMessagesWithoutServerIdsCoexist)
{
    SqliteConnection connection = SqliteConnection::open();
    SqliteStatement insert(connection, QString::fromLatin1(MessageStore::kInsertSentMessageSql));
    for (int i = 0; i < 2; ++i) {
        insert.bind(1, 1);
        insert.bind(2, u"2024-01-02 03:04:05.006"_s);
        insert.bind(3, u"hello"_s);
        insert.bindNull(4);
        insert.bind(5, 3);
        EXPECT_EQ(insert.step(), SQLITE_DONE);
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
    exec(u"INSERT INTO messages (server_message_id, thread_id, is_inbound, status) VALUES "
         u"(NULL, 1, 0, 3)"_s);
    exec(u"INSERT INTO statuses (server_message_id, recipient_id, status) VALUES (10, 1, 2)"_s);
    exec(u"INSERT INTO statuses (server_message_id, recipient_id, status) VALUES (11, 1, 2)"_s);
    exec(QString::fromLatin1(MessageStore::kDeleteOrphanedStatusesSql));
    EXPECT_EQ(rows(u"SELECT server_message_id FROM statuses"_s), (QList<QStringList>{{u"10"_s}}));
}

TEST_F(MessageStoreTest, WriteLockIsReentrantAndExcludesOtherThreads)
{
    auto outer = MessageStore::writeLock();
    auto inner = MessageStore::writeLock();
    std::atomic<bool> acquired = false;
    std::thread other([&] {
        auto lock = MessageStore::writeLock();
        acquired = true;
    });
    QThread::msleep(50);
    EXPECT_FALSE(acquired.load());
    inner.unlock();
    QThread::msleep(20);
    EXPECT_FALSE(acquired.load());
    outer.unlock();
    other.join();
    EXPECT_TRUE(acquired.load());
}
