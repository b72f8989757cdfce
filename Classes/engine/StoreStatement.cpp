#include "StoreStatement.h"

#include <sqlite3.h>

StoreError StoreError::of(sqlite3 *db, int code, const char *statement)
{
    StoreError error;
    error.code = code;
    error.extendedCode = db ? sqlite3_extended_errcode(db) : code;
    error.message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("not open");
    error.statement = statement ? QString::fromUtf8(statement) : QString();
    return error;
}

bool StoreError::isDuplicate() const
{
    return extendedCode == SQLITE_CONSTRAINT_UNIQUE;
}

bool StoreError::isBusy() const
{
    // Extended codes (a busy snapshot, a locked shared cache) count as their primary code.
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

StoreResult<> StoreStatement::prepare()
{
    if (m_statement)
        return {};
    SqliteStatement statement(m_db, QString::fromUtf8(m_sql));
    if (!statement.isValid())
        return StoreError::of(m_db, statement.prepareResult(), m_sql);
    m_statement.emplace(std::move(statement));
    return {};
}

StoreStatement::Step StoreStatement::next()
{
    const int result = m_statement->step();
    if (result == SQLITE_ROW)
        return Step::Row;
    if (result == SQLITE_DONE)
        return Step::Done;
    m_failure = StoreError::of(m_db, result, m_sql);
    return Step::Failed;
}

void StoreStatement::end()
{
    m_statement->reset();
    m_statement->clearBindings();
}

qint64 StoreStatement::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}
