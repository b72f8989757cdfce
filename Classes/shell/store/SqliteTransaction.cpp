#include "SqliteTransaction.h"

#include "SqliteConnection.h"

#include <sqlite3.h>

namespace {

int run(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

} // namespace

SqliteTransaction::SqliteTransaction(sqlite3 *db) : m_db(db)
{
    if (m_db == nullptr) {
        m_beginResult = SQLITE_MISUSE;
        return;
    }
    m_beginResult = run(m_db, "BEGIN TRANSACTION");
    m_active = m_beginResult == SQLITE_OK;
}

SqliteTransaction::SqliteTransaction(const SqliteConnection &connection)
    : SqliteTransaction(connection.handle())
{}

SqliteTransaction::~SqliteTransaction()
{
    if (m_active)
        rollback();
}

int SqliteTransaction::commit()
{
    if (!m_active)
        return SQLITE_MISUSE;
    const int result = run(m_db, "COMMIT");
    if (result == SQLITE_OK)
        m_active = false;
    return result;
}

int SqliteTransaction::rollback()
{
    if (!m_active)
        return SQLITE_MISUSE;
    const int result = run(m_db, "ROLLBACK");
    // SQLite may already have rolled back on its own (e.g. after a full disk); either way no
    // transaction is left to end.
    m_active = false;
    return result;
}
