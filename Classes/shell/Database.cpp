#include "Database.h"

#include "Settings.h"
#include "platform/foundation/Bundle.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace {

const QString kDatabaseFileName = QStringLiteral("Ombrel.sqlite");

// The same folder as Settings::documentsDirectory(), without creating the settings store.
QString pathInDocuments()
{
    return QDir(Bundle::documentsDirectory()).filePath(kDatabaseFileName);
}

} // namespace

Database &Database::sharedInstance()
{
    static auto *database = new Database;
    return *database;
}

void Database::resetSharedInstanceForTesting()
{
    Database &database = sharedInstance();
    std::lock_guard lock(database.m_pathMutex);
    database.m_databasePath = pathInDocuments();
}

Database::Database() : m_databasePath(pathInDocuments())
{}

QString Database::databasePath() const
{
    std::lock_guard lock(m_pathMutex);
    return m_databasePath;
}

int Database::open(sqlite3 **connection)
{
    *connection = nullptr;
    sqlite3 *db = nullptr;
    const int result = sqlite3_open(QFile::encodeName(databasePath()).constData(), &db);
    if (result != SQLITE_OK) {
        qWarning() << "Database: cannot open" << databasePath() << sqlite3_errstr(result);
        sqlite3_close(db);
        return result;
    }
    *connection = db;
    const int timeout = sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // With write-ahead logging (set when the file is created) and synchronous NORMAL, each small
    // commit costs no sync of its own. Synchronous belongs to the connection and takes no lock.
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return timeout;
}

int Database::close(sqlite3 *connection)
{
    return sqlite3_close(connection);
}

void Database::deleteFiles() const
{
    // A journal left beside a new file would be rolled back into it as a hot journal.
    const QString path = databasePath();
    for (const QString &suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(path + suffix);
    }
}

int Database::createIfNecessaryWithForce(bool force)
{
    if (QFile::exists(databasePath()) && !force)
        return SQLITE_OK;

    std::lock_guard lock(m_lock);
    deleteFiles();
    Settings::sharedInstance().forgetDatabaseInfo();

    sqlite3 *db = nullptr;
    const int opened = open(&db);
    if (opened != SQLITE_OK) {
        close(db);
        return opened;
    }

    bool found = false;
    const QByteArray script =
        Bundle::contentsOfResource(QStringLiteral("create_database.sql"), &found);
    if (!found) {
        // Left without a version, so that the next launch rebuilds the file.
        qCritical() << "Database: the creation script create_database.sql is missing or unreadable";
        close(db);
        return SQLITE_ERROR;
    }
    // Write-ahead logging lets readers go on while the network thread writes; the journal mode
    // stays with the file, so it is set once here rather than on every open (which would need a
    // lock and wait behind a writer).
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    char *message = nullptr;
    const int result = sqlite3_exec(db, script.constData(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        qCritical() << "Database: the creation script failed:" << (message ? message : "");
        sqlite3_free(message);
        close(db);
        return result;
    }
    close(db);

    Settings &settings = Settings::sharedInstance();
    settings.setDbVersion(kCurrentVersion);
    settings.setDbCreationUnixTime(int(QDateTime::currentSecsSinceEpoch()));
    return result;
}
