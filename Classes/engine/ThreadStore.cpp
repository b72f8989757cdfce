/*
 * Looks up a thread by its identity text, inserts threads and memberships, and updates unread
 * counts, each through its own prepared statement. findOrCreate() ties these together: it turns
 * the recipient ids into one canonical text, looks that up, and on a miss inserts the thread
 * before its members, since each member row needs the new thread's id. A failed statement ends the
 * operation and its error goes back to the caller.
 */
#include "ThreadStore.h"

#include "MessageStore.h"

#include <algorithm>

QString ThreadStore::identityString(QList<qint64> recipientIds)
{
    // Sorts the by-value copy, so the caller's list keeps its order. Repeated ids stay: {3, 3}
    // gives "3,3", and an empty list gives an empty text.
    std::sort(recipientIds.begin(), recipientIds.end());
    QStringList parts;
    parts.reserve(recipientIds.size());
    for (const qint64 id : recipientIds)
        parts.append(QString::number(id));
    return parts.join(u',');
}

ThreadStore::ThreadStore(sqlite3 *db)
{
    // The order must match enum Statement, whose values index m_statements; a swapped pair would
    // run the wrong SQL.
    static constexpr std::array<const char *, StatementCount> kSql = {
        MessageStore::kSelectThreadSql,
        MessageStore::kInsertThreadSql,
        MessageStore::kInsertThreadRecipientSql,
        MessageStore::kIncrementUnreadCountSql,
    };
    for (std::size_t i = 0; i < kSql.size(); ++i)
        m_statements[i] = StoreStatement(db, kSql[i]);
}

StoreResult<> ThreadStore::prepare(std::initializer_list<Statement> statements)
{
    for (const Statement statement : statements) {
        if (auto prepared = m_statements[statement].prepare(); !prepared)
            return prepared;
    }
    return {};
}

StoreResult<std::optional<qint64>> ThreadStore::threadWithIdentity(const QString &identity)
{
    return m_statements[SelectThread].first(
        [&](SqliteStatement &statement) { statement.bind(1, identity); },
        [](const SqliteStatement &row) { return row.columnInt64(0); });
}

StoreResult<std::optional<qint64>> ThreadStore::threadOfRecipient(qint64 recipientId)
{
    return m_statements[SelectThread].first(
        [&](SqliteStatement &statement) { statement.bind(1, recipientId); },
        [](const SqliteStatement &row) { return row.columnInt64(0); });
}

StoreResult<qint64> ThreadStore::insertThread(const QString &identity)
{
    return m_statements[InsertThread].insert(
        [&](SqliteStatement &statement) { statement.bind(1, identity); });
}

StoreResult<> ThreadStore::insertThreadRecipient(qint64 threadId, qint64 recipientId)
{
    return m_statements[InsertThreadRecipient].run([&](SqliteStatement &statement) {
        statement.bind(1, threadId);
        statement.bind(2, recipientId);
    });
}

StoreResult<qint64> ThreadStore::findOrCreate(const QList<qint64> &recipientIds)
{
    const QString identity = identityString(recipientIds);
    const auto found = threadWithIdentity(identity);
    // There are two layers to test: the result itself fails on an error, while a good result may
    // hold an empty optional, meaning no such thread.
    if (!found)
        return found.error();
    if (*found)
        return **found;

    const auto inserted = insertThread(identity);
    if (!inserted)
        return inserted;
    // identityString() sorted only its own copy, so the ids are sorted again for the member rows.
    QList<qint64> sortedIds = recipientIds;
    std::sort(sortedIds.begin(), sortedIds.end());
    for (const qint64 recipientId : sortedIds) {
        if (auto member = insertThreadRecipient(*inserted, recipientId); !member)
            return member.error();
    }
    return inserted;
}

StoreResult<> ThreadStore::incrementUnreadCount(qint64 threadId)
{
    return m_statements[IncrementUnreadCount].run(
        [&](SqliteStatement &statement) { statement.bind(1, threadId); });
}
