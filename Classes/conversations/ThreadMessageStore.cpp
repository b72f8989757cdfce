/*
 * Reads a thread's recipients and messages and deletes messages from it, through an array of
 * statements filled in the constructor. The reads bind the thread id and turn rows into values.
 * deleteMessages runs the writing statements inside one transaction, using exec for the plain
 * BEGIN and COMMIT. Failures travel back as StoreResult values, which callers must check.
 */
#include "ThreadMessageStore.h"

#include "Classes/engine/MessageStore.h"
#include "Classes/shell/text/KolvoAdditions.h"

#include <sqlite3.h>

namespace {

// White space but not line breaks, which are part of what the sender wrote.
QString trimmedOfBlanks(const QString &text)
{
    auto isBlank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    // For a text of blanks alone, start has already reached end, so this loop does not run and the
    // result is empty.
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

ThreadMessageStore::ThreadMessageStore(sqlite3 *db) : m_db(db)
{
    // The order must match the enumerators that index m_statements; an entry out of place would
    // make a method run another one's SQL.
    const char *sql[StatementCount] = {
        kSelectThreadRecipientIdsSql,
        kSelectThreadMessagesSql,
        kRecordDeletedMessageSql,
        kDeleteMessageSql,
        kResetUnreadCountSql,
        MessageStore::kDeleteOrphanedStatusesSql,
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
            // A null text or time stamp leaves the field as BubbleMessage initialises it.
            if (!row.isNull(0))
                message.text = trimmedOfBlanks(row.columnText(0));
            if (!row.isNull(1))
                message.timeStamp = KolvoAdditions::dateFromKolvoTimestamp(row.columnText(1));
            const int isInbound = row.columnInt(2);
            message.inbound = isInbound != 0;
            // The column is more than a flag: 0 is outbound, 2 is a system message that also
            // counts as inbound, and other values are plain inbound.
            message.systemMsg = isInbound == 2;
            message.serverMessageId = row.isNull(3) ? 0 : row.columnInt64(3);
            message.clientMessageId = row.columnInt(4);
            message.status = row.columnInt(5);
            return message;
        });
}

StoreResult<> ThreadMessageStore::exec(const char *sql)
{
    const int result = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        return StoreError::of(m_db, result, sql);
    return {};
}

StoreResult<> ThreadMessageStore::deleteMessages(qint64 threadId,
                                                 const QList<int> &clientMessageIds)
{
    // IMMEDIATE takes the write lock up front, so a busy file fails here and not half-way.
    if (auto begun = exec("BEGIN IMMEDIATE TRANSACTION"); !begun)
        return begun;
    // Wrapping the steps in a lambda lets each early return reach the single rollback below.
    auto run = [&]() -> StoreResult<> {
        for (const int clientMessageId : clientMessageIds) {
            auto bindIds = [&](SqliteStatement &statement) {
                statement.bind(1, clientMessageId);
                statement.bind(2, threadId);
            };
            if (auto recorded = m_statements[RecordDeletedMessage].run(bindIds); !recorded)
                return recorded;
            if (auto deleted = m_statements[DeleteMessage].run(bindIds); !deleted)
                return deleted;
        }
        // These two steps run once after the loop, and also when the list of ids is empty.
        if (auto orphans = m_statements[DeleteOrphanedStatuses].run(kNoValues); !orphans)
            return orphans;
        if (auto reset = m_statements[ResetUnreadCount].run(
                [&](SqliteStatement &statement) { statement.bind(1, threadId); });
            !reset)
            return reset;
        // COMMIT belongs to the lambda so that a failed commit is rolled back as well.
        return exec("COMMIT");
    };
    StoreResult<> result = run();
    if (!result.ok())
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // This is the error of the step that failed, captured before the rollback; the rollback's own
    // outcome is not reported.
    return result;
}
