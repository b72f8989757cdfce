#pragma once

#include "Classes/engine/StoreStatement.h"

#include <QList>
#include <QString>

#include <array>
#include <initializer_list>
#include <optional>

struct sqlite3;

// The typed operations on the threads and thread_recipients tables (statements in MessageStore's
// catalogue). A thread is known by its identity text: the ids of its recipients in ascending
// order, in decimal, joined with "," and no blank.
//
// Threading: works on the connection it was given, which belongs to one thread; it takes no lock
// of its own (writers hold MessageStore::writeLock() as the engine's rules say). Statements are
// prepared on first use and kept while the store lives.
class ThreadStore
{
public:
    // The statements of this store, for prepare().
    enum Statement {
        SelectThread,
        InsertThread,
        InsertThreadRecipient,
        IncrementUnreadCount,
        StatementCount
    };

    // The identity of a thread of these recipients ({40, 3, 12} gives "3,12,40").
    static QString identityString(QList<qint64> recipientIds);

    explicit ThreadStore(sqlite3 *db);

    // Prepares the statements now, in order; the first failure.
    StoreResult<> prepare(std::initializer_list<Statement> statements);

    // The thread with the identity text; nothing when there is none.
    StoreResult<std::optional<qint64>> threadWithIdentity(const QString &identity);
    // The one-recipient thread of a recipient, found by the id bound as an integer: under the
    // column's text affinity it compares equal to the decimal text that the writers store.
    StoreResult<std::optional<qint64>> threadOfRecipient(qint64 recipientId);
    // Answers the new thread's id.
    StoreResult<qint64> insertThread(const QString &identity);
    StoreResult<> insertThreadRecipient(qint64 threadId, qint64 recipientId);
    // The thread of a recipient set, inserted with one membership row per id in ascending order
    // when there is none. The caller decides on a transaction.
    StoreResult<qint64> findOrCreate(const QList<qint64> &recipientIds);
    StoreResult<> incrementUnreadCount(qint64 threadId);

private:
    std::array<StoreStatement, StatementCount> m_statements;
};
