#include "ShellFixture.h"

#include <QDir>
#include <QThread>

#include <sqlite3.h>

namespace {

int countRows(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

} // namespace

class DatabaseTest : public ShellFixture
{
protected:
    Database &database() { return Database::sharedInstance(); }
};

TEST_F(DatabaseTest, LivesInTheDocumentsFolder)
{
    EXPECT_EQ(database().databasePath(), QDir(documentsPath()).filePath(u"Ombrel.sqlite"_s));
}

TEST_F(DatabaseTest, CreationWithoutForceLeavesAnExistingFileAlone)
{
    QFile file(database().databasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database");
    file.close();
    EXPECT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a database"));
}

TEST_F(DatabaseTest, ForcedCreationReplacesTheFileAndItsJournals)
{
    markLaunchedBefore();
    ASSERT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    sqlite3 *db = nullptr;
    ASSERT_EQ(database().open(&db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE database_info SET creation_unix_time=1", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    database().close(db);
    const QString journal = database().databasePath() + u"-journal"_s;
    QFile stale(journal);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale journal");
    stale.close();

    ASSERT_EQ(database().createIfNecessaryWithForce(true), SQLITE_OK);
    EXPECT_FALSE(QFile::exists(journal));
    ASSERT_EQ(database().open(&db), SQLITE_OK);
    EXPECT_EQ(countRows(db, "SELECT count(*) FROM database_info"), 1);
    EXPECT_EQ(countRows(db, "SELECT count(*) FROM messages"), 0);
    EXPECT_NEAR(countRows(db, "SELECT creation_unix_time FROM database_info"),
                QDateTime::currentSecsSinceEpoch(), 5);
    database().close(db);
    EXPECT_FLOAT_EQ(Settings::sharedInstance().dbVersion(), 1.1f);
}

TEST_F(DatabaseTest, AMissingScriptLeavesTheVersionUnsetSoTheNextLaunchRebuilds)
{
    markLaunchedBefore();
    const QString resources = tempPath(u"empty-resources"_s);
    QDir().mkpath(resources);
    qputenv("KOLVO_RESOURCES", resources.toUtf8());
    EXPECT_NE(database().createIfNecessaryWithForce(true), SQLITE_OK);
    EXPECT_EQ(Settings::sharedInstance().dbVersion(), 0.0f);
    EXPECT_EQ(Settings::sharedInstance().dbCreationUnixTime(), 0);

    qunsetenv("KOLVO_RESOURCES");
    EXPECT_EQ(database().createIfNecessaryWithForce(true), SQLITE_OK);
    EXPECT_FLOAT_EQ(Settings::sharedInstance().dbVersion(), 1.1f);
}

TEST_F(DatabaseTest, AFailedOpenAnswersItsCodeAndNoConnection)
{
    ASSERT_TRUE(QDir().mkpath(database().databasePath())); // a folder where the file should be
    sqlite3 *db = reinterpret_cast<sqlite3 *>(0x1);
    EXPECT_NE(database().open(&db), SQLITE_OK);
    EXPECT_EQ(db, nullptr);
    EXPECT_NE(database().createIfNecessaryWithForce(true), SQLITE_OK);
}

TEST_F(DatabaseTest, AConnectionWaitsForAnotherConnectionsWriteLock)
{
    ASSERT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    sqlite3 *holder = nullptr;
    sqlite3 *waiter = nullptr;
    ASSERT_EQ(database().open(&holder), SQLITE_OK);
    ASSERT_EQ(database().open(&waiter), SQLITE_OK);
    EXPECT_EQ(countRows(waiter, "PRAGMA busy_timeout"), Database::kBusyTimeoutMs);

    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::unique_ptr<QThread> releaser(QThread::create([holder] {
        QThread::msleep(300);
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    }));
    releaser->start();
    // Without the busy timeout this would fail at once with SQLITE_BUSY.
    EXPECT_EQ(
        sqlite3_exec(waiter, "UPDATE database_info SET version=1.1", nullptr, nullptr, nullptr),
        SQLITE_OK);
    releaser->wait();
    database().close(holder);
    database().close(waiter);
}

TEST_F(DatabaseTest, ANewFileLogsAheadAndReadersGoOnBesideAWriter)
{
    ASSERT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    sqlite3 *writer = nullptr;
    sqlite3 *reader = nullptr;
    ASSERT_EQ(database().open(&writer), SQLITE_OK);
    ASSERT_EQ(database().open(&reader), SQLITE_OK);
    sqlite3_busy_timeout(reader, 0);
    EXPECT_EQ(countRows(reader, "PRAGMA synchronous"), 1); // NORMAL

    sqlite3_stmt *mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);

    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; UPDATE database_info SET version=9", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(countRows(reader, "SELECT count(*) FROM database_info"), 1);
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    database().close(writer);
    database().close(reader);
}
