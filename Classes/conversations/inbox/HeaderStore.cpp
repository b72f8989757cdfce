/*
 * Runs the inbox's SQL through an array of statements indexed by the Statement enum. Each
 * operation binds its values, reads columns by position and passes a failure back as a
 * StoreResult, apart from "nothing found". Deleting a thread is the one operation that spans
 * several statements, and it holds them in a transaction.
 */
#include "HeaderStore.h"

#include "Classes/shell/store/SqliteTransaction.h"

using namespace Qt::StringLiterals;

// The backslash matches the escape character named in kSearchSql. "50%_a" becomes "%50\%\_a%"; an
// empty text becomes "%%", which matches every text that is not NULL.
QString HeaderStore::likePattern(const QString &text)
{
    QString escaped;
    // Room for the two outer "%"; escapes may still make the string grow.
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

HeaderStore::HeaderStore(sqlite3 *db) : m_db(db)
{
    // The order must be that of the Statement enum, since the enum value is the index. An entry
    // added or moved in one place only would make operations run another statement's SQL.
    const char *sql[StatementCount] = {
        kInboxSql,
        kThreadCountsSql,
        kNewestTextSql,
        kThreadOfServerMessageIdSql,
        kSearchSql,
        ThreadMessageStore::kSelectThreadRecipientIdsSql,
        ThreadMessageStore::kResetUnreadCountSql,
        kRecordDeletedThreadMessagesSql,
        kDeleteThreadMessagesSql,
        kDeleteThreadSql,
        kDeleteThreadRecipientsSql,
        MessageStore::kDeleteOrphanedStatusesSql,
    };
    for (int i = 0; i < StatementCount; ++i)
        m_statements[i] = StoreStatement(db, sql[i]);
}

StoreResult<> HeaderStore::prepareSearch()
{
    return m_statements[Search].prepare();
}

StoreResult<> HeaderStore::inboxRows(qsizetype batchSize,
                                     const std::function<void(QList<InboxRow>)> &deliver)
{
    // Column numbers start at 0 and follow the select list of kInboxSql, so a change there must be
    // repeated here.
    const auto read = [](const SqliteStatement &row) {
        InboxRow result;
        result.threadId = row.columnInt(0);
        result.timeStamp = row.columnText(1);
        result.text = row.columnText(2);
        result.recipientId = row.columnInt(3);
        result.messageCount = row.columnInt(4);
        result.unreadMessageCount = row.columnInt(5);
        result.status = row.columnInt(6);
        result.clientMessageId = row.columnInt(7);
        return result;
    };
    return m_statements[Inbox].inBatches(kNoValues, read, batchSize, deliver);
}

StoreResult<std::optional<HeaderStore::Counts>> HeaderStore::counts(int threadId)
{
    // The SQL uses ?1 twice, so one bind fills both places.
    return m_statements[ThreadCounts].first(
        [&](SqliteStatement &statement) { statement.bind(1, threadId); },
        [](const SqliteStatement &row) {
            return Counts{row.columnInt(0), row.columnInt(1)};
        });
}

StoreResult<std::optional<QString>> HeaderStore::newestText(int threadId)
{
    return m_statements[NewestText].first(
        [&](SqliteStatement &statement) { statement.bind(1, threadId); },
        [](const SqliteStatement &row) { return row.columnText(0); });
}

StoreResult<int> HeaderStore::threadOfServerMessageId(qint64 serverMessageId)
{
    auto found = m_statements[ThreadOfServerMessageId].first(
        [&](SqliteStatement &statement) { statement.bind(1, serverMessageId); },
        [](const SqliteStatement &row) { return row.columnInt(0); });
    // An error stays an error; only a successful search without a row becomes 0.
    if (!found)
        return found.error();
    return found->value_or(0);
}

StoreResult<QList<qint64>> HeaderStore::recipientIds(int threadId)
{
    return m_statements[SelectThreadRecipientIds].all(
        [&](SqliteStatement &statement) { statement.bind(1, threadId); },
        [](const SqliteStatement &row) { return row.columnInt64(0); });
}

StoreResult<> HeaderStore::resetUnreadCount(int threadId)
{
    return m_statements[ResetUnreadCount].run(
        [&](SqliteStatement &statement) { statement.bind(1, threadId); });
}

StoreResult<QList<int>> HeaderStore::threadsWithText(const QString &text)
{
    // The text is escaped here, so callers pass it as typed.
    return m_statements[Search].all(
        [&](SqliteStatement &statement) { statement.bind(1, likePattern(text)); },
        [](const SqliteStatement &row) { return row.columnInt(0); });
}

StoreResult<> HeaderStore::deleteThread(int threadId)
{
    // Immediate: a busy file fails here and not half-way.
    SqliteTransaction transaction(m_db, SqliteTransaction::Mode::Immediate);
    // Nothing has been changed yet, so a failed begin can return at once.
    if (auto begun = transaction.begun(); !begun)
        return begun;
    auto run = [&]() -> StoreResult<> {
        auto bindThread = [&](SqliteStatement &statement) {
            statement.bind(1, threadId);
        };
        // The server ids are copied before the messages that hold them go.
        for (const Statement step : {RecordDeletedThreadMessages, DeleteThreadMessages,
                                     DeleteThread, DeleteThreadRecipients}) {
            // The first failure ends the sequence before the commit, so no later step runs on a
            // half-deleted thread.
            if (auto done = m_statements[step].run(bindThread); !done)
                return done;
        }
        // Runs after the messages are gone, because only then are their statuses orphans. It takes
        // no thread id and so covers the whole store.
        if (auto orphans = m_statements[DeleteOrphanedStatuses].run(kNoValues); !orphans)
            return orphans;
        return transaction.commitResult();
    };
    // A failure leaves the transaction active: it is rolled back on the way out.
    return run();
}
