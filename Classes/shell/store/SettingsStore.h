#pragma once

#include "StoreResult.h"

#include <optional>

struct sqlite3;

// The statements the settings layer runs on the message store: the file's own facts (its one
// database_info row, which Database also checks at launch) and the sum of the threads' unread
// counts that the settings upload reports and the badge shows. Every value reaches SQL through a
// bound parameter.
//
// Threading: works on the connection it was given, which belongs to one thread; it takes no lock.
class SettingsStore
{
public:
    static constexpr const char *kSelectDatabaseInfoSql =
        "SELECT version, creation_unix_time FROM database_info";
    static constexpr const char *kUpdateVersionSql = "UPDATE database_info SET version=?";
    static constexpr const char *kUpdateCreationUnixTimeSql =
        "UPDATE database_info SET creation_unix_time=?";
    static constexpr const char *kSelectUnreadMessageCountSql =
        "SELECT SUM (unread_message_count) FROM threads";

    struct DatabaseInfo
    {
        double version = 0;
        int creationUnixTime = 0;
    };

    explicit SettingsStore(sqlite3 *db) : m_db(db) {}

    // The database_info row; nothing when the table has no row.
    StoreResult<std::optional<DatabaseInfo>> databaseInfo();
    // Each fails with SQLITE_NOTFOUND when there is no row to change.
    StoreResult<> setVersion(double version);
    StoreResult<> setCreationUnixTime(int seconds);

    // The sum of every thread's unread count; 0 without threads.
    StoreResult<int> unreadMessageCount();

private:
    sqlite3 *m_db;
};
