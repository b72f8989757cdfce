#pragma once

#include <QString>

struct sqlite3;

// One SQLite connection for one unit of work on one thread. It either owns a connection that it
// opened through Database (closed again in the destructor) or borrows one that the caller keeps
// ownership of (never closed here): the engine's "...WithDb" operations take a connection or
// null and open their own only when given null.
class SqliteConnection
{
public:
    // Opens a connection of its own; check isOpen() / openResult().
    static SqliteConnection open();
    // Wraps `db` without taking ownership.
    static SqliteConnection borrow(sqlite3 *db);
    // Borrows `db` when it is not null, otherwise opens a connection of its own.
    static SqliteConnection borrowOrOpen(sqlite3 *db);
    // How many connections were opened or borrowed on the main thread since the start: tests
    // check that a screen's work took none.
    static int mainThreadConnectionsForTesting();

    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(SqliteConnection &&other) noexcept;
    SqliteConnection &operator=(SqliteConnection &&other) noexcept;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    sqlite3 *handle() const { return m_db; }
    bool isOpen() const { return m_db != nullptr; }
    bool ownsHandle() const { return m_owned; }
    // The result of opening (SQLITE_OK for a borrowed connection).
    int openResult() const { return m_openResult; }

    // The connection's last error code and message; "not open" when there is no connection.
    int lastErrorCode() const;
    QString lastError() const;

    // Runs a batch of statements that carry no values (values go through SqliteStatement's
    // bound parameters); answers the SQLite result code.
    int exec(const QString &sql);

    qint64 lastInsertRowId() const;
    int changes() const;

    // Closes an owned connection now, forgets a borrowed one; answers the close result.
    int close();

private:
    sqlite3 *m_db = nullptr;
    bool m_owned = false;
    int m_openResult = 0;
};
