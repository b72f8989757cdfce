/*
 * Runs the engine's statements on the messages, statuses and deleted_messages tables through one
 * slot per statement. The constructor ties each slot to its SQL text; an operation picks its slot
 * by the Statement enum, binds values by position and hands back the slot's result. Nothing here
 * logs or retries, so a failure reaches the caller as a StoreError. deleteAllRows() is the
 * exception to the slots: it builds its statements on the spot, because it learns the table names
 * at run time.
 */
#include "MessageStore.h"

#include "Classes/shell/store/Database.h"
#include "Classes/shell/store/SqliteTransaction.h"

// The lock is held for as long as the returned object lives, so the caller must keep it in a named
// variable; a discarded result unlocks at once.
std::unique_lock<std::recursive_mutex> MessageStore::writeLock()
{
    return std::unique_lock(Database::sharedInstance().lock());
}

MessageStore::MessageStore(sqlite3 *db) : m_db(db)
{
    // The order must match the Statement enum, because the position is the slot number:
    // InsertSentMessage is 2, so its text stands third. A text left out would still compile and
    // leave a null pointer in the last slot, while two swapped texts would run the wrong SQL.
    static constexpr std::array<const char *, StatementCount> kSql = {
        kInsertReceivedMessageSql,
        kSelectClientMessageIdSql,
        kInsertSentMessageSql,
        kSelectMessagesWithStatusSql,
        kUpdateServerMessageIdSql,
        kUpdateStatusByClientMessageIdSql,
        kSelectStatusByServerMessageIdSql,
        kDeleteStatusesSql,
        kInsertStatusSql,
        kUpdateStatusByServerMessageIdSql,
        kSelectDeletedMessagesSql,
        kDeleteDeletedMessageSql,
        kDeleteDeletedMessagesWithoutIdSql,
    };
    for (std::size_t i = 0; i < kSql.size(); ++i)
        m_statements[i] = StoreStatement(db, kSql[i]);
}

StoreResult<> MessageStore::prepare(std::initializer_list<Statement> statements)
{
    // Stops at the first failure; statements prepared before it are not undone.
    for (const Statement statement : statements) {
        if (auto prepared = m_statements[statement].prepare(); !prepared)
            return prepared;
    }
    return {};
}

StoreResult<> MessageStore::insertReceivedMessage(qint64 serverMessageId, qint64 threadId,
                                                  const QString &timeStamp, const QString &text,
                                                  int isInbound)
{
    return m_statements[InsertReceivedMessage].run([&](SqliteStatement &statement) {
        statement.bind(1, serverMessageId);
        statement.bind(2, threadId);
        statement.bind(3, timeStamp);
        statement.bind(4, text);
        statement.bind(5, isInbound);
    });
}

StoreResult<std::optional<qint64>>
MessageStore::clientMessageIdOfServerMessageId(qint64 serverMessageId)
{
    return m_statements[SelectClientMessageId].first(
        [&](SqliteStatement &statement) { statement.bind(1, serverMessageId); },
        [](const SqliteStatement &row) { return row.columnInt64(0); });
}

StoreResult<qint64> MessageStore::insertSentMessage(const SentMessage &message)
{
    return m_statements[InsertSentMessage].insert([&](SqliteStatement &statement) {
        statement.bind(1, message.threadId);
        statement.bind(2, message.timeStamp);
        statement.bind(3, message.text);
        // NULL stands for "no server id yet". Storing 0 itself would make the second unsent
        // message a duplicate of the first, whereas SQLite lets a unique column hold many NULLs.
        if (message.serverMessageId == 0)
            statement.bindNull(4);
        else
            statement.bind(4, message.serverMessageId);
        statement.bind(5, message.status);
    });
}

StoreResult<QList<MessageStore::MessageRow>> MessageStore::messagesWithStatus(int status)
{
    return m_statements[SelectMessagesWithStatus].all(
        [&](SqliteStatement &statement) { statement.bind(1, status); },
        [](const SqliteStatement &row) {
            return MessageRow{row.columnInt64(0), row.columnInt64(1), row.columnText(2)};
        });
}

StoreResult<> MessageStore::setServerMessageId(qint64 clientMessageId, qint64 serverMessageId)
{
    // Positions follow the SQL text, where SET comes before WHERE: the new value is 1 and the
    // row's key is 2, the reverse of this method's parameters. The other updates of this store
    // bind in the same way.
    return m_statements[UpdateServerMessageId].run([&](SqliteStatement &statement) {
        statement.bind(1, serverMessageId);
        statement.bind(2, clientMessageId);
    });
}

StoreResult<> MessageStore::setStatus(qint64 clientMessageId, int status)
{
    return m_statements[UpdateStatusByClientMessageId].run([&](SqliteStatement &statement) {
        statement.bind(1, status);
        statement.bind(2, clientMessageId);
    });
}

StoreResult<std::optional<int>> MessageStore::statusOfServerMessageId(qint64 serverMessageId)
{
    return m_statements[SelectStatusByServerMessageId].first(
        [&](SqliteStatement &statement) { statement.bind(1, serverMessageId); },
        [](const SqliteStatement &row) { return row.columnInt(0); });
}

StoreResult<> MessageStore::setStatusOfServerMessageId(qint64 serverMessageId, int status)
{
    return m_statements[UpdateStatusByServerMessageId].run([&](SqliteStatement &statement) {
        statement.bind(1, status);
        statement.bind(2, serverMessageId);
    });
}

StoreResult<> MessageStore::deleteStatuses(qint64 serverMessageId)
{
    return m_statements[DeleteStatuses].run(
        [&](SqliteStatement &statement) { statement.bind(1, serverMessageId); });
}

StoreResult<> MessageStore::insertStatus(qint64 serverMessageId, qint64 recipientId, int status)
{
    return m_statements[InsertStatus].run([&](SqliteStatement &statement) {
        statement.bind(1, serverMessageId);
        statement.bind(2, recipientId);
        statement.bind(3, status);
    });
}

StoreResult<QList<std::optional<qint64>>> MessageStore::deletedServerMessageIds()
{
    // SQLite reads a NULL column as integer 0, so the null test has to come first to keep a row
    // without an id apart from a real number.
    return m_statements[SelectDeletedMessages].all(kNoValues, [](const SqliteStatement &row) {
        return row.isNull(0) ? std::nullopt : std::optional<qint64>(row.columnInt64(0));
    });
}

StoreResult<> MessageStore::deleteDeletedMessage(qint64 serverMessageId)
{
    return m_statements[DeleteDeletedMessage].run(
        [&](SqliteStatement &statement) { statement.bind(1, serverMessageId); });
}

StoreResult<> MessageStore::deleteDeletedMessagesWithoutId()
{
    return m_statements[DeleteDeletedMessagesWithoutId].run(kNoValues);
}

// Collects the table names first and lets that select go out of scope before the transaction
// begins, so no read of the schema is open while rows are deleted. With an unreadable list the
// loop has nothing to do and an empty transaction is committed. A failing delete returns before
// the commit.
StoreResult<> MessageStore::deleteAllRows()
{
    QStringList tables;
    {
        // Read once per reset: not worth a slot among the kept statements.
        StoreStatement select(m_db, kSelectUserTablesSql);
        const auto names =
            select.all(kNoValues, [](const SqliteStatement &row) { return row.columnText(0); });
        if (names)
            tables = *names;
    }
    SqliteTransaction transaction(m_db);
    if (auto begun = transaction.begun(); !begun)
        return begun;
    for (const QString &table : tables) {
        // The names come from the schema itself; quoted all the same, as identifiers must be.
        const QByteArray sql = QStringLiteral("DELETE FROM \"%1\"")
                                   .arg(QString(table).replace(u'"', QStringLiteral("\"\"")))
                                   .toUtf8();
        // A table name cannot be a bound parameter, so each table needs a statement of its own.
        // Doubling the quotes turns a name such as a"b into "a""b". The text is a named local
        // declared before the statement, so it outlives it.
        StoreStatement clear(m_db, sql.constData());
        if (auto cleared = clear.run(kNoValues); !cleared)
            return cleared;
    }
    return transaction.commitResult();
}
