/*
 * Covers the set of prepared statements that a receive pass uses on one connection. The order of
 * the calls follows a message: find or insert the sender, find or insert its thread and the
 * membership row, insert the message, then raise the unread count. A failure to prepare sticks to
 * the whole set and is answered by the operations called afterwards, whereas a failed insert
 * affects only that call and leaves its statement usable.
 */
#include "Classes/engine/ReceiveStatements.h"
#include "EngineFixture.h"

namespace {

// The value of a result that must have one; a failure fails the test with its message.
template <class T> T valueOf(const StoreResult<T> &result)
{
    // The error is only read when there is one, as the message is evaluated even if the check
    // passes its condition.
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message.toStdString());
    // After a failure the test goes on with an empty value. For an optional this looks like "not
    // found", but the check above has already failed the test.
    return result.ok() ? *result : T{};
}

} // namespace

class ReceiveStatementsTest : public EngineFixture
{
};

TEST_F(ReceiveStatementsTest, StoresASenderThreadAndMessagesReusingTheStatements)
{
    SqliteConnection connection = SqliteConnection::open();
    ReceiveStatements statements(connection.handle());
    ASSERT_TRUE(statements.prepareResult().ok());

    // Two levels are involved: the result is a success, and the optional inside it is empty
    // because no such sender exists.
    EXPECT_EQ(valueOf(statements.findSender(u"+15552223333"_s, 0)), std::nullopt);
    // The last argument ends up in the cannot_call column, which is read back below.
    const qint64 recipientId = valueOf(statements.insertSender(u"+15552223333"_s, 0, 1));
    ASSERT_GT(recipientId, 0);
    // Found again under its other form, but only on its own service.
    EXPECT_EQ(valueOf(statements.findSender(u"15552223333"_s, 0)), recipientId);
    EXPECT_EQ(valueOf(statements.findSender(u"15552223333"_s, 3)), std::nullopt);
    EXPECT_EQ(rows(u"SELECT cannot_call FROM recipients"_s), (QList<QStringList>{{u"1"_s}}));
    // A chat-service user id has no other form.
    const qint64 buddy = valueOf(statements.insertSender(u"+100004567"_s, 3, 1));
    EXPECT_EQ(valueOf(statements.findSender(u"+100004567"_s, 3)), buddy);
    // Adding the plus would find the user stored above, so the search must take the service into
    // account before it tries another form.
    EXPECT_EQ(valueOf(statements.findSender(u"100004567"_s, 3)), std::nullopt);
    EXPECT_EQ(rows(u"SELECT count(*) FROM recipients"_s), (QList<QStringList>{{u"2"_s}}));

    EXPECT_EQ(valueOf(statements.findThread(recipientId)), std::nullopt);
    const qint64 threadId = valueOf(statements.insertThread(recipientId));
    // Membership is a separate step that insertThread does not take over. findThread would not
    // reveal its absence, since it also finds a thread that has no membership row.
    EXPECT_TRUE(statements.insertThreadRecipient(threadId, recipientId).ok());
    EXPECT_EQ(valueOf(statements.findThread(recipientId)), threadId);

    EXPECT_TRUE(
        statements.insertMessage(501, threadId, u"2024-01-02 03:04:05.006"_s, u"hi"_s, 1).ok());
    EXPECT_TRUE(
        statements.insertMessage(502, threadId, u"2024-01-02 03:04:06.000"_s, QString(), 2).ok());
    // The same server id again: the uniqueness failure means "already stored".
    const StoreResult<> again =
        statements.insertMessage(501, threadId, u"2024-01-02 03:04:05.006"_s, u"hi"_s, 1);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.code(), SQLITE_CONSTRAINT);
    EXPECT_TRUE(again.error().isDuplicate());
    // Inserting a message does not touch the unread count. Three inserts were tried above, and the
    // count of 2 read below comes from these two calls alone.
    EXPECT_TRUE(statements.incrementUnreadCount(threadId).ok());
    EXPECT_TRUE(statements.incrementUnreadCount(threadId).ok());

    // The refused third insert left no row, and is_inbound keeps the number passed, 2 for the
    // second message, instead of being reduced to 0 or 1.
    EXPECT_EQ(rows(u"SELECT server_message_id, text, is_inbound FROM messages ORDER BY 1"_s),
              (QList<QStringList>{{u"501"_s, u"hi"_s, u"1"_s}, {u"502"_s, QString(), u"2"_s}}));
    EXPECT_EQ(rows(u"SELECT recipient_ids, unread_message_count FROM threads"_s),
              (QList<QStringList>{{QString::number(recipientId), u"2"_s}}));
}

TEST_F(ReceiveStatementsTest, FindsAThreadThatTheSendPathStoredAsText)
{
    // SQLite does not treat the integer 7 and the text '7' as equal unless one is converted, so
    // the lookup by number has to match an identity stored as text.
    exec(u"INSERT INTO threads (recipient_ids) VALUES (?)"_s, {u"7"_s});
    SqliteConnection connection = SqliteConnection::open();
    ReceiveStatements statements(connection.handle());
    const std::optional<qint64> threadId = valueOf(statements.findThread(7));
    ASSERT_TRUE(threadId.has_value());
    EXPECT_GT(*threadId, 0);
}

TEST_F(ReceiveStatementsTest, APrepareFailureIsAnsweredByEveryOperation)
{
    SqliteConnection connection = SqliteConnection::open();
    // The tables are dropped before the statement set exists, so that its preparation already
    // meets them missing.
    ASSERT_EQ(connection.exec(u"DROP TABLE statuses; DROP TABLE messages"_s), SQLITE_OK);
    ReceiveStatements statements(connection.handle());
    EXPECT_EQ(statements.prepareResult().code(), SQLITE_ERROR);
    // The recipients table is there, but a pass that could not prepare writes nothing.
    EXPECT_EQ(statements.findSender(u"1"_s, 0).code(), SQLITE_ERROR);
    EXPECT_EQ(statements.insertSender(u"1"_s, 0, 0).code(), SQLITE_ERROR);
    EXPECT_EQ(statements.incrementUnreadCount(1).code(), SQLITE_ERROR);
    // On its own the insert above could have worked, so the zero shows that it was not run.
    EXPECT_EQ(countRows(u"recipients"_s), 0);
}

TEST_F(ReceiveStatementsTest, APassCompilesEachStatementOnce)
{
    SqliteConnection connection = SqliteConnection::open();
    const auto compiled = [&] {
        // sqlite3_next_stmt walks the statements of the connection that are not yet finalized, so
        // one compiled again and kept would raise this count.
        int count = 0;
        for (sqlite3_stmt *s = sqlite3_next_stmt(connection.handle(), nullptr); s;
             s = sqlite3_next_stmt(connection.handle(), s))
            ++count;
        return count;
    };
    ReceiveStatements statements(connection.handle());
    ASSERT_TRUE(statements.prepareResult().ok());
    // Seven matches the operations called in the loop below, one statement each. Looking for a
    // sender under both forms of its number therefore takes a single statement.
    EXPECT_EQ(compiled(), 7);

    for (int i = 0; i < 5; ++i) {
        // A different number in each round, +15550000000 to +15550000004, so each one creates its
        // own sender and thread.
        const QString source = u"+1555000000"_s + QString::number(i);
        const qint64 recipientId = valueOf(statements.insertSender(source, 0, 0));
        EXPECT_EQ(valueOf(statements.findSender(source, 0)), recipientId);
        const qint64 threadId = valueOf(statements.insertThread(recipientId));
        EXPECT_TRUE(statements.insertThreadRecipient(threadId, recipientId).ok());
        EXPECT_EQ(valueOf(statements.findThread(recipientId)), threadId);
        EXPECT_TRUE(
            statements.insertMessage(100 + i, threadId, u"2024-01-02 03:04:05.006"_s, u"hi"_s, 1)
                .ok());
        // A failure leaves the statement ready for the next message.
        EXPECT_TRUE(
            statements.insertMessage(100 + i, threadId, u"2024-01-02 03:04:05.006"_s, u"hi"_s, 1)
                .error()
                .isDuplicate());
        EXPECT_TRUE(statements.incrementUnreadCount(threadId).ok());
    }
    EXPECT_EQ(countRows(u"messages"_s), 5);
    // Still seven after five rounds, each of which included a failed insert.
    EXPECT_EQ(compiled(), 7);
}
