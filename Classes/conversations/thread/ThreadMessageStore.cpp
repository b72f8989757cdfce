/*
 * Reads a thread's parties and messages and deletes chosen messages, using one statement per SQL
 * text on a connection supplied by the caller. Reads turn each row into a plain value, with blanks
 * trimmed and NULL columns left at defaults. Deletion runs all its steps in a single transaction
 * and stops at the first failed result. A static variant opens a connection, builds a temporary
 * store on it and runs the same deletion.
 */
#include "ThreadMessageStore.h"

#include "Classes/engine/MessageStore.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/store/SqliteTransaction.h"
#include "Classes/shell/text/KolvoAdditions.h"

namespace {

// White space but not line breaks, which are part of what the sender wrote.
QString trimmedOfBlanks(const QString &text)
{
    // Trimming stops at a line break, so blanks on its inner side stay: two spaces, "hi", a space,
    // a line break and a space become "hi", a space and the line break.
    auto isBlank = [](QChar c) {
        return c.isSpace() && c != u'\n' && c != u'\r';
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    // For a text of blanks alone, start has reached end and the result is empty.
    return text.mid(start, end - start);
}

} // namespace

ThreadMessageStore::ThreadMessageStore(sqlite3 *db) : m_db(db)
{
    // The order must match the Statement enum, whose values index m_statements; a new statement
    // needs the same place in both. The last text comes from MessageStore and is therefore absent
    // from kStatements.
    const char *sql[StatementCount] = {
        kSelectThreadRecipientIdsSql, kSelectThreadMessagesSql,
        kRecordDeletedMessageSql,     kDeleteMessageSql,
        kResetUnreadCountSql,         MessageStore::kDeleteOrphanedStatusesSql,
    };
    for (int i = 0; i < StatementCount; ++i)
        m_statements[i] = StoreStatement(db, sql[i]);
}

StoreResult<QList<qint64>> ThreadMessageStore::recipientIds(qint64 threadId)
{
    return m_statements[SelectThreadRecipientIds].all(
        [&](SqliteStatement &statement) { statement.bind(1, threadId); },
        [](const SqliteStatement &row) { return row.columnInt64(0); });
}

StoreResult<QList<BubbleMessage>> ThreadMessageStore::messages(qint64 threadId)
{
    return m_statements[SelectThreadMessages].all(
        [&](SqliteStatement &statement) { statement.bind(1, threadId); },
        [](const SqliteStatement &row) {
            BubbleMessage message;
            if (!row.isNull(0))
                message.text = trimmedOfBlanks(row.columnText(0));
            if (!row.isNull(1))
                message.timeStamp = KolvoAdditions::dateFromKolvoTimestamp(row.columnText(1));
            // The column has more than two values: 0 is outbound, 1 is inbound, and 2 sets both
            // inbound and systemMsg, so code that treats system messages apart must test systemMsg
            // first.
            const int isInbound = row.columnInt(2);
            message.inbound = isInbound != 0;
            message.systemMsg = isInbound == 2;
            message.serverMessageId = row.isNull(3) ? 0 : row.columnInt64(3);
            message.clientMessageId = row.columnInt(4);
            message.status = row.columnInt(5);
            return message;
        });
}

StoreResult<> ThreadMessageStore::deleteMessagesOnOwnConnection(qint64 threadId,
                                                                const QList<int> &clientMessageIds)
{
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen())
        return StoreError::couldNotOpen(connection);
    // The temporary store ends with this statement, before the connection declared above it is
    // destroyed, so its statements do not outlive the connection.
    return ThreadMessageStore(connection.handle()).deleteMessages(threadId, clientMessageIds);
}

StoreResult<> ThreadMessageStore::deleteMessages(qint64 threadId,
                                                 const QList<int> &clientMessageIds)
{
    // Immediate: a busy file fails here and not half-way.
    SqliteTransaction transaction(m_db, SqliteTransaction::Mode::Immediate);
    // Nothing has been changed at this point, so the failure is returned as it is.
    if (auto begun = transaction.begun(); !begun)
        return begun;
    auto run = [&]() -> StoreResult<> {
        for (const int clientMessageId : clientMessageIds) {
            // Both statements take the message id first and the thread id second, so one binder
            // serves them. An id that belongs to another thread matches no row and changes
            // nothing.
            auto bindIds = [&](SqliteStatement &statement) {
                statement.bind(1, clientMessageId);
                statement.bind(2, threadId);
            };
            // Must come before the delete: the insert selects the server id from the very row that
            // the delete removes.
            if (auto recorded = m_statements[RecordDeletedMessage].run(bindIds); !recorded)
                return recorded;
            if (auto deleted = m_statements[DeleteMessage].run(bindIds); !deleted)
                return deleted;
        }
        // Run once after the loop, because a status counts as orphaned when its message is already
        // gone.
        if (auto orphans = m_statements[DeleteOrphanedStatuses].run(kNoValues); !orphans)
            return orphans;
        // The count is set to 0 outright, not lowered by the number deleted, and this happens for
        // an empty id list too.
        if (auto reset = m_statements[ResetUnreadCount].run(
                [&](SqliteStatement &statement) { statement.bind(1, threadId); });
            !reset)
            return reset;
        // The commit's own result is returned, so a commit that fails is reported and not taken
        // for a finished deletion.
        return transaction.commitResult();
    };
    // A failure leaves the transaction active: it is rolled back on the way out.
    return run();
}
