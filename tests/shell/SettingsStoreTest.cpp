/*
 * Runs the reads and writes of SettingsStore on an SQLite file and checks both their values and
 * the errors they hand back. SetUp lets Database create the file and then opens a connection to
 * it; each test wraps the raw handle of that connection in a store, so the connection has to stay
 * open while the store is used. Failures are provoked by changing the tables with plain SQL.
 */
#include "Classes/shell/store/SettingsStore.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "ShellFixture.h"

#include <sqlite3.h>

#include <functional>
#include <optional>

// The settings' statements on a real store file made by the bundle's script.
class SettingsStoreTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        markLaunchedBefore();
        // The tables have to be there before the connection opens. A failed assertion in SetUp
        // also keeps the test body from running.
        ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(true), SQLITE_OK);
        connection = SqliteConnection::open();
        ASSERT_TRUE(connection.isOpen());
    }

    // The connection is closed first, so no handle to the file is open while the base fixture
    // cleans up.
    void TearDown() override
    {
        connection.close();
        ShellFixture::TearDown();
    }

    // On failure the assertion leaves only this helper; the calling test is marked as failed but
    // goes on.
    void exec(const char *sql)
    {
        ASSERT_EQ(connection.exec(QString::fromUtf8(sql)), SQLITE_OK) << sql;
    }

    SqliteConnection connection;
};

TEST_F(SettingsStoreTest, TheFilesFactsAreReadAndWrittenInTheirOneRow)
{
    SettingsStore store(connection.handle());
    const auto created = store.databaseInfo();
    ASSERT_TRUE(created.ok());
    // Two separate answers: ok() says that the statement ran, has_value() that it found a row.
    ASSERT_TRUE(created->has_value());
    // The expected value is the float 1.1 widened to double, about 1.1000000238. A plain 1.1 lies
    // too far away for EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ((*created)->version, 1.1f);

    ASSERT_TRUE(store.setVersion(2.5).ok());
    ASSERT_TRUE(store.setCreationUnixTime(1300000000).ok());
    const auto changed = store.databaseInfo();
    ASSERT_TRUE(changed.ok() && changed->has_value());
    EXPECT_DOUBLE_EQ((*changed)->version, 2.5);
    EXPECT_EQ((*changed)->creationUnixTime, 1300000000);

    // Without the row there is nothing to read, and a write stores nothing: a failure.
    exec("DELETE FROM database_info");
    const auto none = store.databaseInfo();
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
    // An UPDATE that matches no row is a success for SQLite, so the store itself has to turn zero
    // changed rows into an error.
    const StoreResult<> unstored = store.setVersion(3.0);
    ASSERT_FALSE(unstored.ok());
    EXPECT_EQ(unstored.code(), SQLITE_NOTFOUND);
    EXPECT_EQ(unstored.error().statement, QString::fromUtf8(SettingsStore::kUpdateVersionSql));
}

TEST_F(SettingsStoreTest, TheUnreadSumCountsEveryThread)
{
    SettingsStore store(connection.handle());
    // SUM over no rows is NULL: no threads, nothing unread.
    const auto empty = store.unreadMessageCount();
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, 0);
    // 2 + 0 + 9 gives 11; the thread with nothing unread adds nothing but must not disturb the
    // sum.
    exec("INSERT INTO threads (unread_message_count) VALUES (2), (0), (9)");
    const auto counted = store.unreadMessageCount();
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(*counted, 11);
}

TEST_F(SettingsStoreTest, EveryStatementReportsWhyItFailed)
{
    struct Case
    {
        const char *name;
        const char *breakStore;
        // Returning only the failure drops the value type of the result, so reads and writes of
        // different types fit into one table.
        std::function<std::optional<StoreError>(SettingsStore &)> run;
        const char *statement;
        const char *message;
    };
    // Most rows remove or rename what the statement needs. The trigger row leaves the statement
    // valid and makes its execution fail, so that errors raised while a write runs are covered
    // too.
    const Case cases[] = {
        {"reading the facts", "DROP TABLE database_info",
         [](SettingsStore &s) { return s.databaseInfo().failure(); },
         SettingsStore::kSelectDatabaseInfoSql, "no such table: database_info"},
        {"writing the version", "DROP TABLE database_info",
         [](SettingsStore &s) { return s.setVersion(1.1).failure(); },
         SettingsStore::kUpdateVersionSql, "no such table: database_info"},
        {"writing the creation time", "DROP TABLE database_info",
         [](SettingsStore &s) { return s.setCreationUnixTime(1).failure(); },
         SettingsStore::kUpdateCreationUnixTimeSql, "no such table: database_info"},
        {"a write refused by the file",
         "CREATE TRIGGER broken BEFORE UPDATE ON database_info BEGIN SELECT RAISE(ABORT, 'disk "
         "full'); END",
         [](SettingsStore &s) { return s.setVersion(1.2).failure(); },
         SettingsStore::kUpdateVersionSql, "disk full"},
        {"summing the unread counts",
         "ALTER TABLE threads RENAME COLUMN unread_message_count TO unread",
         [](SettingsStore &s) { return s.unreadMessageCount().failure(); },
         SettingsStore::kSelectUnreadMessageCountSql, "no such column: unread_message_count"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The damage stays in the file, so each row rebuilds it by force. The old connection is
        // closed before that and a new one opened on the fresh file.
        connection.close();
        ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(true), SQLITE_OK);
        connection = SqliteConnection::open();
        exec(c.breakStore);
        SettingsStore store(connection.handle());
        const std::optional<StoreError> failure = c.run(store);
        ASSERT_TRUE(failure.has_value());
        const StoreError &error = *failure;
        EXPECT_NE(error.code, SQLITE_OK);
        EXPECT_EQ(error.statement, QString::fromUtf8(c.statement));
        // Looks for the text inside the message, so additional words around SQLite's own are
        // accepted.
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.message)))
            << qPrintable(error.message);
    }
}
