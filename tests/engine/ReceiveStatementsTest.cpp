#include "Classes/engine/ReceiveStatements.h"
#include "EngineFixture.h"

class ReceiveStatementsTest : public EngineFixture
{
};

TEST_F(ReceiveStatementsTest, StoresASenderThreadAndMessagesReusingTheStatements)
{
    SqliteConnection connection = SqliteConnection::open();
    ReceiveStatements statements(connection.handle());
    ASSERT_EQ(statements.prepareResult(), SQLITE_OK);

    qint64 recipientId = 0;
    EXPECT_EQ(statements.findSender(u"+15552223333"_s, 0, &recipientId), SQLITE_DONE);
    EXPECT_EQ(statements.insertSender(u"+15552223333"_s, 0, 1, &recipientId), SQLITE_DONE);
    ASSERT_GT(recipientId, 0);
    // Found again under its other form, but only on its own service.
    qint64 found = 0;
    EXPECT_EQ(statements.findSender(u"15552223333"_s, 0, &found), SQLITE_ROW);
    EXPECT_EQ(found, recipientId);
    EXPECT_EQ(statements.findSender(u"15552223333"_s, 3, &found), SQLITE_DONE);
    EXPECT_EQ(rows(u"SELECT cannot_call FROM recipients"_s), (QList<QStringList>{{u"1"_s}}));
    // A chat-service user id has no other form.
    qint64 buddy = 0;
    EXPECT_EQ(statements.insertSender(u"+100004567"_s, 3, 1, &buddy), SQLITE_DONE);
    EXPECT_EQ(statements.findSender(u"+100004567"_s, 3, &found), SQLITE_ROW);
    EXPECT_EQ(found, buddy);
    EXPECT_EQ(statements.findSender(u"100004567"_s, 3, &found), SQLITE_DONE);
    EXPECT_EQ(rows(u"SELECT count(*) FROM recipients"_s), (QList<QStringList>{{u"2"_s}}));

    qint64 threadId = 0;
    EXPECT_EQ(statements.findThread(recipientId, &threadId), SQLITE_DONE);
    EXPECT_EQ(statements.insertThread(recipientId, &threadId), SQLITE_DONE);
    EXPECT_EQ(statements.insertThreadRecipient(threadId, recipientId), SQLITE_DONE);
    qint64 again = 0;
    EXPECT_EQ(statements.findThread(recipientId, &again), SQLITE_ROW);
    EXPECT_EQ(again, threadId);

    EXPECT_EQ(statements.insertMessage(501, threadId, u"2024-01-02 03:04:05.006"_s, u"hi"_s, 1),
              SQLITE_DONE);
    EXPECT_EQ(statements.insertMessage(502, threadId, u"2024-01-02 03:04:06.000"_s, QString(), 2),
              SQLITE_DONE);
    // The same server id again: the uniqueness failure means "already stored".
    EXPECT_EQ(statements.insertMessage(501, threadId, u"2024-01-02 03:04:05.006"_s, u"hi"_s, 1),
              SQLITE_CONSTRAINT);
    EXPECT_EQ(statements.incrementUnreadCount(threadId), SQLITE_DONE);
    EXPECT_EQ(statements.incrementUnreadCount(threadId), SQLITE_DONE);

    EXPECT_EQ(rows(u"SELECT server_message_id, text, is_inbound FROM messages ORDER BY 1"_s),
              (QList<QStringList>{{u"501"_s, u"hi"_s, u"1"_s}, {u"502"_s, QString(), u"2"_s}}));
    EXPECT_EQ(rows(u"SELECT recipient_ids, unread_message_count FROM threads"_s),
              (QList<QStringList>{{QString::number(recipientId), u"2"_s}}));
}

TEST_F(ReceiveStatementsTest, FindsAThreadThatTheSendPathStoredAsText)
{
    exec(u"INSERT INTO threads (recipient_ids) VALUES (?)"_s, {u"7"_s});
    SqliteConnection connection = SqliteConnection::open();
    ReceiveStatements statements(connection.handle());
    qint64 threadId = 0;
    EXPECT_EQ(statements.findThread(7, &threadId), SQLITE_ROW);
    EXPECT_GT(threadId, 0);
}

TEST_F(ReceiveStatementsTest, APrepareFailureIsAnsweredByEveryOperation)
{
    SqliteConnection connection = SqliteConnection::open();
    ASSERT_EQ(connection.exec(u"DROP TABLE statuses; DROP TABLE messages"_s), SQLITE_OK);
    ReceiveStatements statements(connection.handle());
    EXPECT_EQ(statements.prepareResult(), SQLITE_ERROR);
    qint64 id = 5;
    EXPECT_EQ(statements.findSender(u"1"_s, 0, &id), SQLITE_ERROR);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(statements.incrementUnreadCount(1), SQLITE_ERROR);
}
