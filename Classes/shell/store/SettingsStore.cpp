#include "SettingsStore.h"

#include "SqliteStatement.h"

#include <QString>

#include <sqlite3.h>

#include <functional>

namespace {

// Runs an update of the database_info row; a table without the row is a failure, since nothing
// was stored.
StoreResult<> updateInfo(sqlite3 *db, const char *sql,
                         const std::function<void(SqliteStatement &)> &bind)
{
    SqliteStatement statement(db, QString::fromUtf8(sql));
    if (!statement.isValid())
        return StoreError::of(db, statement.prepareResult(), sql);
    bind(statement);
    const int result = statement.step();
    if (result != SQLITE_DONE)
        return StoreError::of(db, result, sql);
    if (sqlite3_changes(db) == 0)
        return StoreError{SQLITE_NOTFOUND, SQLITE_NOTFOUND, QStringLiteral("no database_info row"),
                          QString::fromUtf8(sql)};
    return {};
}

} // namespace

StoreResult<std::optional<SettingsStore::DatabaseInfo>> SettingsStore::databaseInfo()
{
    SqliteStatement statement(m_db, QString::fromUtf8(kSelectDatabaseInfoSql));
    if (!statement.isValid())
        return StoreError::of(m_db, statement.prepareResult(), kSelectDatabaseInfoSql);
    const int result = statement.step();
    if (result == SQLITE_DONE)
        return std::optional<DatabaseInfo>();
    if (result != SQLITE_ROW)
        return StoreError::of(m_db, result, kSelectDatabaseInfoSql);
    return std::optional<DatabaseInfo>(
        DatabaseInfo{statement.columnDouble(0), statement.columnInt(1)});
}

StoreResult<> SettingsStore::setVersion(double version)
{
    return updateInfo(m_db, kUpdateVersionSql,
                      [version](SqliteStatement &statement) { statement.bind(1, version); });
}

StoreResult<> SettingsStore::setCreationUnixTime(int seconds)
{
    return updateInfo(m_db, kUpdateCreationUnixTimeSql,
                      [seconds](SqliteStatement &statement) { statement.bind(1, seconds); });
}

StoreResult<int> SettingsStore::unreadMessageCount()
{
    SqliteStatement statement(m_db, QString::fromUtf8(kSelectUnreadMessageCountSql));
    if (!statement.isValid())
        return StoreError::of(m_db, statement.prepareResult(), kSelectUnreadMessageCountSql);
    const int result = statement.step();
    if (result != SQLITE_ROW)
        return StoreError::of(m_db, result, kSelectUnreadMessageCountSql);
    // SUM over no rows is NULL, read as 0.
    return statement.columnInt(0);
}
