/*
 * Checks how the SQLite store is created, opened, locked, replaced when damaged and kept private,
 * using real files in the fixture's documents folder. The usual path is to create the store, open
 * raw connections, alter the file or hold a lock with plain SQL, call createIfNecessaryWithForce
 * again, and then look at rows, files and Settings. Settings holds state that must agree with the
 * file: the version, the creation time and the last server message id, which goes back to 0 when a
 * damaged store is replaced. Tests that expect a time stamp in a file name install a manual clock
 * first.
 */
#include "ShellFixture.h"

#include "platform/foundation/ManualClock.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>
#include <sys/stat.h>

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
    void TearDown() override
    {
        // The current clock is shared state, so a manual one left in place would give its time to
        // whatever runs next.
        Clock::resetCurrent();
        ShellFixture::TearDown();
    }

    Database &database() { return Database::sharedInstance(); }
};

TEST_F(DatabaseTest, LivesInTheDocumentsFolder)
{
    EXPECT_EQ(database().databasePath(), QDir(documentsPath()).filePath(u"Ombrel.sqlite"_s));
}

TEST_F(DatabaseTest, CreationWithoutForceLeavesAnExistingFileAlone)
{
    markLaunchedBefore();
    ASSERT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    sqlite3 *db = nullptr;
    ASSERT_EQ(database().open(&db), SQLITE_OK);
    // A creation time of 1 marks this particular file: a rebuilt store would carry the present
    // time instead. The id 77 set below does the same for Settings, which must not be reset when
    // the file is kept.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE database_info SET creation_unix_time=1", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    database().close(db);
    Settings::sharedInstance().setLastServerMessageId(77);

    EXPECT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    ASSERT_EQ(database().open(&db), SQLITE_OK);
    EXPECT_EQ(countRows(db, "SELECT creation_unix_time FROM database_info"), 1);
    database().close(db);
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 77);
    EXPECT_EQ(QDir(documentsPath()).entryList({u"*.damaged*"_s}), QStringList());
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
    // SQLite finds a journal by the database's name, so one left over from the old file would be
    // taken to belong to the new one. Forced creation therefore has to remove it along with the
    // database.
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
    // The marker 1 is gone, and five seconds of slack allow for the time the creation takes.
    EXPECT_NEAR(countRows(db, "SELECT creation_unix_time FROM database_info"),
                QDateTime::currentSecsSinceEpoch(), 5);
    database().close(db);
    EXPECT_FLOAT_EQ(Settings::sharedInstance().dbVersion(), 1.1f);
}

TEST_F(DatabaseTest, AMissingScriptLeavesTheVersionUnsetSoTheNextLaunchRebuilds)
{
    markLaunchedBefore();
    // An empty resources folder leaves creation without its script. The version and creation time
    // must then read 0, since a version left in place would make a half-made store look finished.
    const QString resources = tempPath(u"empty-resources"_s);
    QDir().mkpath(resources);
    qputenv("KOLVO_RESOURCES", resources.toUtf8());
    EXPECT_NE(database().createIfNecessaryWithForce(true), SQLITE_OK);
    EXPECT_EQ(Settings::sharedInstance().dbVersion(), 0.0f);
    EXPECT_EQ(Settings::sharedInstance().dbCreationUnixTime(), 0);

    // The variable belongs to the whole process. The checks above use EXPECT rather than ASSERT,
    // so this line is reached even when one of them fails.
    qunsetenv("KOLVO_RESOURCES");
    EXPECT_EQ(database().createIfNecessaryWithForce(true), SQLITE_OK);
    EXPECT_FLOAT_EQ(Settings::sharedInstance().dbVersion(), 1.1f);
}

TEST_F(DatabaseTest, AFailedOpenAnswersItsCodeAndNoConnection)
{
    ASSERT_TRUE(QDir().mkpath(database().databasePath())); // a folder where the file should be
    // A non-null start value proves that open() itself writes null on failure rather than leaving
    // the pointer alone. It is never dereferenced.
    sqlite3 *db = reinterpret_cast<sqlite3 *>(0x1);
    EXPECT_NE(database().open(&db), SQLITE_OK);
    EXPECT_EQ(db, nullptr);
    // Force does not help here either: the folder still stands where the file should go.
    EXPECT_NE(database().createIfNecessaryWithForce(true), SQLITE_OK);
}

TEST_F(DatabaseTest, AConnectionWaitsForAnotherConnectionsWriteLock)
{
    ASSERT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    sqlite3 *holder = nullptr;
    sqlite3 *waiter = nullptr;
    ASSERT_EQ(database().open(&holder), SQLITE_OK);
    ASSERT_EQ(database().open(&waiter), SQLITE_OK);
    // The busy timeout belongs to a connection and not to the file, so open() has to set it each
    // time.
    EXPECT_EQ(countRows(waiter, "PRAGMA busy_timeout"), Database::kBusyTimeoutMs);

    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The holder commits from a second thread while this one blocks in the UPDATE below. The busy
    // timeout must be longer than these 300 ms, or the waiter would give up before the lock is
    // released.
    std::unique_ptr<QThread> releaser(QThread::create([holder] {
        QThread::msleep(300);
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    }));
    releaser->start();
    // Without the busy timeout this would fail at once with SQLITE_BUSY.
    EXPECT_EQ(
        sqlite3_exec(waiter, "UPDATE database_info SET version=1.1", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Joining first makes sure that the COMMIT has finished before this thread touches the holder
    // again and closes it.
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
    // With no timeout, a reader that is blocked by the writer fails at once instead of passing
    // after a wait.
    sqlite3_busy_timeout(reader, 0);
    EXPECT_EQ(countRows(reader, "PRAGMA synchronous"), 1); // NORMAL

    // The journal mode is text, so countRows cannot read it. The text belongs to the statement and
    // has to be compared before the finalize.
    sqlite3_stmt *mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);

    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; UPDATE database_info SET version=9", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // With write-ahead logging the reader sees the last committed state while the change to
    // version 9 is still open. With a rollback journal the exclusive lock would turn it away and
    // the count would be -1.
    EXPECT_EQ(countRows(reader, "SELECT count(*) FROM database_info"), 1);
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    database().close(writer);
    database().close(reader);
}

TEST_F(DatabaseTest, OpeningDoesNotWaitForAnotherConnectionsLock)
{
    markLaunchedBefore();
    // Each case sets the journal mode first and takes its lock second, because the mode cannot be
    // switched inside a transaction. The first two lock out readers as well; the third blocks
    // other writers but lets readers through.
    const struct
    {
        const char *name;
        const char *journalMode;
        const char *hold;
    } cases[] = {
        {"exclusive lock on a logged file", "PRAGMA journal_mode=WAL",
         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE database_info SET version=2"},
        {"exclusive lock on a journaled file", "PRAGMA journal_mode=DELETE",
         "BEGIN EXCLUSIVE; UPDATE database_info SET version=2"},
        {"write transaction", "PRAGMA journal_mode=WAL",
         "BEGIN IMMEDIATE; UPDATE database_info SET version=2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Forcing a new store gives each case the same start, whatever journal mode and version
        // the one before left behind.
        ASSERT_EQ(database().createIfNecessaryWithForce(true), SQLITE_OK);
        sqlite3 *holder = nullptr;
        ASSERT_EQ(database().open(&holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, c.journalMode, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, c.hold, nullptr, nullptr, nullptr), SQLITE_OK);

        sqlite3 *late = nullptr;
        EXPECT_EQ(database().open(&late), SQLITE_OK);
        ASSERT_NE(late, nullptr);
        // The timeout must be in place even though the file was locked during the opening.
        EXPECT_EQ(countRows(late, "PRAGMA busy_timeout"), Database::kBusyTimeoutMs);

        // With locking_mode=EXCLUSIVE the lock outlives the COMMIT, so in the first case it is the
        // close that frees the file.
        ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        database().close(holder);
        // Once the other connection is gone, the late one reads and writes as usual.
        EXPECT_EQ(countRows(late, "SELECT count(*) FROM database_info"), 1);
        EXPECT_EQ(
            sqlite3_exec(late, "UPDATE database_info SET version=1.1", nullptr, nullptr, nullptr),
            SQLITE_OK);
        database().close(late);
    }
}

namespace {

// A missing file reads as empty. That lets the tests compare logs without asking whether there was
// one: no log before and none kept aside are equal.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ReadWrite creates a missing file but does not truncate an existing one, so bytes can be patched
// at an offset with the rest left as it was. A failed ASSERT leaves this helper only, not the
// calling test.
void overwrite(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    file.write(bytes);
}

// The mask drops the file type and keeps the permission bits: 0100600 for a regular file becomes
// 0600. A file that cannot be examined gives -1, which equals no mode.
int fileMode(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777)
                                                                     : -1;
}

} // namespace

TEST_F(DatabaseTest, AFileThatIsNoDatabaseIsKeptAsideAndCreatedAnew)
{
    markLaunchedBefore();
    Clock::setCurrent(std::make_shared<ManualClock>()); // 2011-03-13 07:06:40 UTC
    const QString path = database().databasePath();
    // A store with enough rows to span many pages, closed so that everything is in the file.
    const auto storeWithMessages = [&] {
        ASSERT_EQ(database().createIfNecessaryWithForce(true), SQLITE_OK);
        sqlite3 *db = nullptr;
        ASSERT_EQ(database().open(&db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE filler(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                               "SELECT i+1 FROM n WHERE i<100) INSERT INTO filler SELECT "
                               "randomblob(2000) FROM n",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        database().close(db);
        ASSERT_GT(QFileInfo(path).size(), 100 * 2000);
    };
    const struct
    {
        const char *name;
        std::function<void()> damage;
        bool force; // as the launch computes it from the version it could read
    } cases[] = {
        {"garbage bytes",
         [&] {
             QFile::remove(path);
             overwrite(path, 0, QByteArray(5000, 'x'));
         },
         true},
        {"garbage bytes with a log beside them",
         [&] {
             QFile::remove(path);
             overwrite(path, 0, QByteArray("not a database at all"));
             overwrite(path + u"-wal"_s, 0, QByteArray("the last changes"));
         },
         false},
        {"truncated database",
         [&] {
             storeWithMessages();
             QFile file(path);
             // Half of more than 200,000 bytes is gone, while the header at the front stays intact
             // and still describes the full size.
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         false},
        {"damaged header",
         [&] {
             storeWithMessages();
             // The page size is stored big-endian at offset 16, so these bytes read as 0x0123, or
             // 291. It has to be a power of two, and SQLite refuses the file.
             overwrite(path, 16, QByteArray("\x01\x23", 2)); // page size
         },
         true},
        {"damaged schema",
         [&] {
             storeWithMessages();
             sqlite3 *db = nullptr;
             ASSERT_EQ(database().open(&db), SQLITE_OK);
             // writable_schema permits direct changes to sqlite_master. The unfinished CREATE
             // statement leaves the pages themselves sound, but the next connection that loads the
             // schema cannot parse it.
             ASSERT_EQ(sqlite3_exec(db,
                                    "PRAGMA writable_schema=ON; UPDATE sqlite_master SET "
                                    "sql='CREATE TABLE filler(' WHERE name='filler'",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             database().close(db);
         },
         false},
    };
    // The stamp is the manual clock's time in UTC, so the name is known beforehand.
    const QString aside = path + u".damaged-20110313-070640"_s;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir documents(documentsPath());
        // The clock gives the same stamp in each case. A file kept from the previous case would
        // occupy the name, and the new one would get a suffix instead of landing at aside.
        for (const QString &name : documents.entryList(QDir::Files))
            documents.remove(name);
        c.damage();
        // The damaged bytes must be read before the creation, which puts a new store at this path.
        const QByteArray damaged = contents(path);
        const QByteArray log = contents(path + u"-wal"_s);
        Settings::sharedInstance().setLastServerMessageId(555);

        ASSERT_EQ(database().createIfNecessaryWithForce(c.force), SQLITE_OK);

        EXPECT_EQ(contents(aside), damaged) << "kept byte for byte";
        // The log has to move with its database, under the matching name, because it may hold
        // changes that never reached the main file. In cases without a log both sides are empty.
        EXPECT_EQ(contents(aside + u"-wal"_s), log);
        EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 0) << "fetch everything again";
        EXPECT_FLOAT_EQ(Settings::sharedInstance().dbVersion(), 1.1f);
        sqlite3 *db = nullptr;
        ASSERT_EQ(database().open(&db), SQLITE_OK);
        EXPECT_EQ(countRows(db, "SELECT count(*) FROM messages"), 0);
        // No filler table means that the store was made anew and not patched up, also where force
        // was false.
        EXPECT_EQ(countRows(db, "SELECT count(*) FROM sqlite_master WHERE name='filler'"), 0);
        database().close(db);
    }
}

TEST_F(DatabaseTest, ADamagedFileNeverOverwritesOneKeptBefore)
{
    markLaunchedBefore();
    Clock::setCurrent(std::make_shared<ManualClock>());
    const QString path = database().databasePath();
    const QString first = path + u".damaged-20110313-070640"_s;
    overwrite(path, 0, QByteArray("first damage"));
    ASSERT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    // Clears away the healthy store and its logs so that the second damaged file stands alone,
    // while the copy kept from the first round stays.
    for (const QString &suffix : {QString(), u"-wal"_s, u"-shm"_s})
        QFile::remove(path + suffix);
    overwrite(path, 0, QByteArray("second damage, a little longer than the database header"));
    // The clock has not moved, so the second file would get the same name as the first. It must
    // take the suffix -2 and leave the earlier copy untouched.
    ASSERT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    EXPECT_EQ(contents(first), QByteArray("first damage"));
    EXPECT_EQ(contents(first + u"-2"_s),
              QByteArray("second damage, a little longer than the database header"));
}

TEST_F(DatabaseTest, AFileThatCannotBeReadForOtherReasonsIsLeftToForce)
{
    markLaunchedBefore();
    ASSERT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    const QString path = database().databasePath();
    // Another connection's exclusive lock makes the check busy, which says nothing about the file.
    sqlite3 *holder = nullptr;
    ASSERT_EQ(database().open(&holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    Settings::sharedInstance().setLastServerMessageId(555);
    // The call answers SQLITE_OK although the file is locked. The id 555 and the absence of a
    // .damaged file show that a busy store was not mistaken for a broken one.
    EXPECT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    database().close(holder);
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 555);
    EXPECT_EQ(QDir(documentsPath()).entryList({u"*.damaged*"_s}), QStringList());
    // A file without the store's tables is not damaged: the launch rebuilds it by its version.
    sqlite3 *db = nullptr;
    ASSERT_EQ(database().open(&db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE database_info", nullptr, nullptr, nullptr), SQLITE_OK);
    database().close(db);
    // Without force the file stays where it is, even though its main table is gone, and the id 555
    // survives this call too.
    EXPECT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    EXPECT_EQ(QDir(documentsPath()).entryList({u"*.damaged*"_s}), QStringList());
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 555);
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(DatabaseTest, TheFileAndItsLogsAreReadableByTheUserOnly)
{
    markLaunchedBefore();
    const QString path = database().databasePath();
    ASSERT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    EXPECT_EQ(fileMode(path), 0600);
    sqlite3 *db = nullptr;
    ASSERT_EQ(database().open(&db), SQLITE_OK);
    // The write brings the -wal and -shm files into being. They have to be checked while the
    // connection is open, because closing the last one normally removes them.
    ASSERT_EQ(
        sqlite3_exec(db, "INSERT INTO deleted_messages VALUES (1)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    ASSERT_TRUE(QFile::exists(path + u"-wal"_s));
    EXPECT_EQ(fileMode(path + u"-wal"_s), 0600);
    EXPECT_EQ(fileMode(path + u"-shm"_s), 0600);

    // A store made by an earlier version for everyone to read is narrowed at the next launch.
    for (const QString &file : {path, path + u"-wal"_s, path + u"-shm"_s})
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    // Closed only after the chmod calls above, which need both log files to exist.
    database().close(db);
    ASSERT_EQ(database().createIfNecessaryWithForce(false), SQLITE_OK);
    EXPECT_EQ(fileMode(path), 0600);
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s}) {
        // The logs may be gone after the close, which is fine. One that remains, or is made again,
        // must be narrowed like the main file.
        if (QFile::exists(path + suffix)) {
            EXPECT_EQ(fileMode(path + suffix), 0600) << suffix.toStdString();
        }
    }

    // A connection opened before the store is created makes an owner-only file too.
    QFile::remove(path);
    // With the old logs gone as well, the file checked below can owe its mode to open() alone and
    // not to an earlier creation.
    QFile::remove(path + u"-wal"_s);
    QFile::remove(path + u"-shm"_s);
    ASSERT_EQ(database().open(&db), SQLITE_OK);
    database().close(db);
    EXPECT_EQ(fileMode(path), 0600);
}
