#include "SqliteConnection.h"

#include "Database.h"

#include "platform/foundation/MainThread.h"

#include <sqlite3.h>

#include <atomic>
#include <utility>

namespace {

std::atomic<int> mainThreadConnections{0};

void countIfOnMainThread()
{
    if (MainThread::isMainThread())
        ++mainThreadConnections;
}

} // namespace

SqliteConnection SqliteConnection::open()
{
    countIfOnMainThread();
    SqliteConnection connection;
    sqlite3 *db = nullptr;
    connection.m_openResult = Database::sharedInstance().open(&db);
    if (db != nullptr && connection.m_openResult != SQLITE_OK) {
        // Opened but not fully set up (no busy timeout): not usable as a unit of work.
        Database::sharedInstance().close(db);
        db = nullptr;
    }
    connection.m_db = db;
    connection.m_owned = db != nullptr;
    return connection;
}

SqliteConnection SqliteConnection::borrow(sqlite3 *db)
{
    countIfOnMainThread();
    SqliteConnection connection;
    connection.m_db = db;
    connection.m_owned = false;
    connection.m_openResult = db != nullptr ? SQLITE_OK : SQLITE_MISUSE;
    return connection;
}

SqliteConnection SqliteConnection::borrowOrOpen(sqlite3 *db)
{
    return db != nullptr ? borrow(db) : open();
}

int SqliteConnection::mainThreadConnectionsForTesting()
{
    return mainThreadConnections.load();
}

SqliteConnection::~SqliteConnection()
{
    close();
}

SqliteConnection::SqliteConnection(SqliteConnection &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_owned(std::exchange(other.m_owned, false)),
      m_openResult(other.m_openResult)
{}

SqliteConnection &SqliteConnection::operator=(SqliteConnection &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_owned = std::exchange(other.m_owned, false);
        m_openResult = other.m_openResult;
    }
    return *this;
}

int SqliteConnection::lastErrorCode() const
{
    return m_db != nullptr ? sqlite3_errcode(m_db) : m_openResult;
}

QString SqliteConnection::lastError() const
{
    if (m_db == nullptr)
        return QStringLiteral("not open: %1").arg(QString::fromUtf8(sqlite3_errstr(m_openResult)));
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

int SqliteConnection::exec(const QString &sql)
{
    if (m_db == nullptr)
        return SQLITE_MISUSE;
    return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

qint64 SqliteConnection::lastInsertRowId() const
{
    return m_db != nullptr ? sqlite3_last_insert_rowid(m_db) : 0;
}

int SqliteConnection::changes() const
{
    return m_db != nullptr ? sqlite3_changes(m_db) : 0;
}

int SqliteConnection::close()
{
    sqlite3 *db = std::exchange(m_db, nullptr);
    const bool owned = std::exchange(m_owned, false);
    if (db == nullptr || !owned)
        return SQLITE_OK;
    const int result = Database::sharedInstance().close(db);
    if (result == SQLITE_BUSY) {
        // A statement outlived its connection: let SQLite close it once that is finalized,
        // rather than leak the connection.
        sqlite3_close_v2(db);
    }
    return result;
}
