#include "StoreResult.h"

#include "SqliteConnection.h"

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

StoreError StoreError::couldNotOpen(const SqliteConnection &connection)
{
    // SQLITE_OK would read as success: a borrowed null handle has nothing open all the same.
    const int code = connection.openResult() != SQLITE_OK ? connection.openResult() : SQLITE_MISUSE;
    return StoreError{code, code, connection.lastError(), QString()};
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
