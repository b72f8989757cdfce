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
    // `*connection` is null (a half-opened handle is closed here).
    int open(sqlite3 **connection);
    int close(sqlite3 *connection);

    // Creates the file from the bundle's script when it is missing, or always with `force`;
    // answers the SQLite result code (0 when nothing had to be done).
    int createIfNecessaryWithForce(bool force);

    // The engine's write lock; recursive because writers nest.
    std::recursive_mutex &lock() { return m_lock; }

private:
    Database();
    void deleteFiles() const;

    mutable std::mutex m_pathMutex;
    QString m_databasePath;
    std::recursive_mutex m_lock;
};
