#pragma once

#include <QString>

#include <mutex>

struct sqlite3;

// Owner of the application's SQLite file "Ombrel.sqlite" in the documents folder. Every unit of
// work opens its own connection with open(), uses it on one thread and closes it with close().
// The object's lock serialises the engine's writers and the creation of the file.
class Database
{
public:
    static constexpr int kBusyTimeoutMs = 60000;
    static constexpr float kCurrentVersion = 1.1f;

    static Database &sharedInstance();
    // Recomputes the path from the current documents folder (tests).
    static void resetSharedInstanceForTesting();

    QString databasePath() const;

    // Opens a connection with the busy timeout; answers the SQLite result code. On failure
    // `*connection` is null (a half-opened handle is closed here). Opening never waits for
    // another connection's lock; the connection's statements do, up to the busy timeout. A
    // missing file is created empty and readable by the user only.
    int open(sqlite3 **connection);
    int close(sqlite3 *connection);

    // The launch's database step. Creates the file from the bundle's script when it is missing,
    // or always with `force`; answers the SQLite result code (0 when nothing had to be done).
    // An existing file is first made owner-only and checked cheaply (header, schema and the
    // database_info row, not every page): when SQLite cannot read it as a database, it is kept
    // aside with its journals (see DamagedFile), a new file is created, and the last server
    // message id goes back to 0 so that the next receive fetches every message again.
    int createIfNecessaryWithForce(bool force);

    // True for the result codes of a file that cannot be read as a database (damaged or not a
    // database at all), extended codes included.
    static bool isDamagedResult(int result);

    // The engine's write lock; recursive because writers nest.
    std::recursive_mutex &lock() { return m_lock; }

private:
    Database();
    void deleteFiles() const;
    // The SQLite result of reading the existing file's schema and database_info row, without
    // waiting for locks and without creating anything.
    int readExistingFile() const;
    void keepDamagedFileAside();

    mutable std::mutex m_pathMutex;
    QString m_databasePath;
    std::recursive_mutex m_lock;
};
