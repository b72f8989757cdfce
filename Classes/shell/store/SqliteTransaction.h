#pragma once

#include "StoreResult.h"

#include <optional>

struct sqlite3;
class SqliteConnection;

// The one way the store classes run a transaction: begun on construction, rolled back in the
// destructor unless commit() succeeded.
//
// A deferred transaction ("BEGIN TRANSACTION") takes SQLite's write lock at its first write; an
// immediate one ("BEGIN IMMEDIATE TRANSACTION") takes it at once, so that a busy file fails (after
// the connection's busy timeout) before anything was written rather than half-way through.
class SqliteTransaction
{
public:
    enum class Mode { Deferred, Immediate };

    explicit SqliteTransaction(sqlite3 *db, Mode mode = Mode::Deferred);
    explicit SqliteTransaction(const SqliteConnection &connection, Mode mode = Mode::Deferred);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    // The result of beginning.
    int beginResult() const { return m_beginResult; }
    // Completed when begun; else the failure, with the connection's state when it failed.
    StoreResult<> begun() const;
    // True while begun and neither committed nor rolled back.
    bool isActive() const { return m_active; }

    // "COMMIT"; a failed commit leaves the transaction active, so the destructor rolls it back.
    int commit();
    // commit() with its failure as a StoreError.
    StoreResult<> commitResult();
    int rollback();

private:
    sqlite3 *m_db = nullptr;
    int m_beginResult = 0;
    std::optional<StoreError> m_beginFailure;
    bool m_active = false;
};
