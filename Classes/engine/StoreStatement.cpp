/*
 * The header's templates prepare and bind here, call next() for each step and end() before
 * answering, so the statement is ready for reuse even after a failed step.
 */
#include "StoreStatement.h"

#include <sqlite3.h>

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
    // In SQLite a reset keeps the bound values, so they are cleared separately.
    m_statement->clearBindings();
}

qint64 StoreStatement::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}
