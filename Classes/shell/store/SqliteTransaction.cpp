#include "SqliteTransaction.h"

#include "SqliteConnection.h"

#include <sqlite3.h>

namespace {

constexpr const char *kBeginSql = "BEGIN TRANSACTION";
constexpr const char *kBeginImmediateSql = "BEGIN IMMEDIATE TRANSACTION";
constexpr const char *kCommitSql = "COMMIT";
constexpr const char *kRollbackSql = "ROLLBACK";

int run(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

} // namespace

SqliteTransaction::SqliteTransaction(sqlite3 *db, Mode mode) : m_db(db)
{
    const char *begin = mode == Mode::Immediate ? kBeginImmediateSql : kBeginSql;
    if (m_db == nullptr) {
        m_beginResult = SQLITE_MISUSE;
        m_beginFailure = StoreError::of(nullptr, m_beginResult, begin);
        return;
    }
    m_beginResult = run(m_db, begin);
    m_active = m_beginResult == SQLITE_OK;
    if (!m_active)
        m_beginFailure = StoreError::of(m_db, m_beginResult, begin);
}

SqliteTransaction::SqliteTransaction(const SqliteConnection &connection, Mode mode)
    : SqliteTransaction(connection.handle(), mode)
{}

SqliteTransaction::~SqliteTransaction()
{
    if (m_active)
        rollback();
}

StoreResult<> SqliteTransaction::begun() const
{
    if (m_beginFailure)
        return *m_beginFailure;
    return {};
}

int SqliteTransaction::commit()
{
    if (!m_active)
        return SQLITE_MISUSE;
    const int result = run(m_db, kCommitSql);
    if (result == SQLITE_OK)
        m_active = false;
    return result;
}

StoreResult<> SqliteTransaction::commitResult()
{
    if (!m_active)
        return StoreError::of(m_db, SQLITE_MISUSE, kCommitSql);
    const int result = commit();
    if (result != SQLITE_OK)
        return StoreError::of(m_db, result, kCommitSql);
    return {};
}

int SqliteTransaction::rollback()
{
    if (!m_active)
        return SQLITE_MISUSE;
    const int result = run(m_db, kRollbackSql);
    // SQLite may already have rolled back on its own (e.g. after a full disk); either way no
    // transaction is left to end.
    m_active = false;
    return result;
}
