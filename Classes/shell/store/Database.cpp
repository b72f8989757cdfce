#include "Database.h"

#include "SettingsStore.h"

#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DamagedFile.h"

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

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The files SQLite keeps beside the database. It gives new ones the main file's permissions.
const QStringList &companionSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                         QStringLiteral("-shm")};
    return suffixes;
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
    const QString path = databasePath();
    // Messages are private: a file SQLite would create gets the user's permissions only, and so
    // do its journals, which SQLite creates with the main file's permissions.
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite, kOwnerOnly))
            file.close();
    }
    sqlite3 *db = nullptr;
    const int result = sqlite3_open(QFile::encodeName(path).constData(), &db);
    if (result != SQLITE_OK) {
        qWarning() << "Database: cannot open" << path << sqlite3_errstr(result);
        sqlite3_close(db);
        return result;
    }
    // With write-ahead logging (set when the file is created) and synchronous NORMAL, each small
    // commit costs no sync of its own. Setting it reads the schema, so it runs before the busy
    // timeout: behind another connection's exclusive lock it fails at once and the connection
    // keeps the safer FULL, instead of opening only after the other connection lets go.
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    *connection = db;
    return sqlite3_busy_timeout(db, kBusyTimeoutMs);
}

int Database::close(sqlite3 *connection)
{
    return sqlite3_close(connection);
}

bool Database::isDamagedResult(int result)
{
    const int primary = result & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void Database::deleteFiles() const
{
    // A journal left beside a new file would be rolled back into it as a hot journal.
    const QString path = databasePath();
    QFile::remove(path);
    for (const QString &suffix : companionSuffixes())
        QFile::remove(path + suffix);
}

int Database::readExistingFile() const
{
    // Reading one row parses the header and the whole schema and checks the header's page count
    // against the file's size: enough to catch a file that is not a database, a damaged first
    // page or schema, and a truncated file, without reading every page.
    sqlite3 *db = nullptr;
    int result = sqlite3_open_v2(QFile::encodeName(databasePath()).constData(), &db,
                                 SQLITE_OPEN_READWRITE, nullptr);
    if (result == SQLITE_OK) {
        // Closing the last connection would otherwise fold the write-ahead log into the file and
        // delete it: a damaged file must reach the side exactly as it was found.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_stmt *statement = nullptr;
        result =
            sqlite3_prepare_v2(db, SettingsStore::kSelectDatabaseInfoSql, -1, &statement, nullptr);
        if (result == SQLITE_OK) {
            const int step = sqlite3_step(statement);
            result = step == SQLITE_ROW || step == SQLITE_DONE ? SQLITE_OK : step;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

void Database::keepDamagedFileAside()
{
    const QString path = databasePath();
    // The write-ahead log and a journal may hold the last changes, so they go with the file; the
    // shared-memory index is rebuilt from the log and is deleted with the rest.
    const QString aside =
        DamagedFile::keepAside(path, {QStringLiteral("-wal"), QStringLiteral("-journal")});
    if (aside.isNull())
        qCritical() << "Database: the damaged file could not be kept aside; it is replaced";
    else
        qCritical() << "Database: the file could not be read as a database; kept as" << aside
                    << "and created anew";
}

int Database::createIfNecessaryWithForce(bool force)
{
    std::lock_guard lock(m_lock);
    const QString path = databasePath();
    bool damaged = false;
    if (QFile::exists(path)) {
        // Files made before they were created owner-only.
        QFile::setPermissions(path, kOwnerOnly);
        for (const QString &suffix : companionSuffixes()) {
            if (QFile::exists(path + suffix))
                QFile::setPermissions(path + suffix, kOwnerOnly);
        }
        // A busy or unreadable file says nothing about its contents and is left to `force`.
        damaged = isDamagedResult(readExistingFile());
        if (!damaged && !force)
            return SQLITE_OK;
    }

    if (damaged) {
        keepDamagedFileAside();
        // The messages went with the old file: fetch them all again.
        Settings::sharedInstance().setLastServerMessageId(0);
    }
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
