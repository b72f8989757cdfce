/*
 * Tests the thin layer over SQLite, its connection, statement and transaction classes, on a real
 * database file that is created anew before each test. Results are mostly compared as SQLite's own
 * codes, since the layer passes them on. Where a test is about locks, commits or ownership, a
 * second connection made outside the layer looks at the same file, because one connection cannot
 * see what another would be refused. Many tests depend on scope: leaving a block closes the
 * connection or rolls back the transaction, and the checks after it look at the result.
 */
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/store/SqliteStatement.h"
#include "Classes/shell/store/SqliteTransaction.h"
#include "ShellFixture.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <limits>

namespace {

// A plain connection of the test's own, outside the layer under test, that never waits.
struct RawConnection
{
    RawConnection()
    {
        // Opened through Database, so that it reaches the same file as the layer under test.
        Database::sharedInstance().open(&db);
        // With no waiting time a lock held elsewhere answers SQLITE_BUSY at once, which the lock
        // tests expect as a result.
        sqlite3_busy_timeout(db, 0);
    }
    ~RawConnection() { sqlite3_close(db); }

    int count(const char *sql) const
    {
        sqlite3_stmt *statement = nullptr;
        // Stays -1 when the query cannot be prepared or gives no row, so a failed query is not
        // mistaken for a count of 0.
        int value = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int(statement, 0);
        // Also reached after a failed prepare; SQLite accepts a null statement here and does
        // nothing.
        sqlite3_finalize(statement);
        return value;
    }

    sqlite3 *db = nullptr;
};

} // namespace

class SqliteLayerTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        // The base class comes first, as it sets up the test's own folders and resets the shared
        // objects that the next two lines use.
        ShellFixture::SetUp();
        markLaunchedBefore();
        // A failure here is fatal, and GoogleTest then skips the test body, so no test runs on a
        // store that was not created.
        ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(true), SQLITE_OK);
    }
};

TEST_F(SqliteLayerTest, OwnConnectionOpensTheStoreAndClosesOnDestruction)
{
    {
        SqliteConnection connection = SqliteConnection::open();
        ASSERT_TRUE(connection.isOpen());
        EXPECT_TRUE(connection.ownsHandle());
        EXPECT_EQ(connection.openResult(), SQLITE_OK);
        // Declared after the connection and so finalized before it at the end of the block. A
        // statement still open would defer the close, and the lock with it.
        SqliteStatement select(connection, u"SELECT count(*) FROM database_info"_s);
        ASSERT_EQ(select.step(), SQLITE_ROW);
        EXPECT_EQ(select.columnInt(0), 1);
        // An exclusive lock held by this connection goes away only when it is closed.
        ASSERT_EQ(connection.exec(u"BEGIN EXCLUSIVE TRANSACTION"_s), SQLITE_OK);
        RawConnection other;
        EXPECT_EQ(sqlite3_exec(other.db, "INSERT INTO deleted_messages VALUES (1)", nullptr,
                               nullptr, nullptr),
                  SQLITE_BUSY);
    }
    // The same insert as before, now accepted: the end of the block closed the connection and
    // released its lock.
    RawConnection other;
    EXPECT_EQ(sqlite3_exec(other.db, "INSERT INTO deleted_messages VALUES (1)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
}

TEST_F(SqliteLayerTest, BorrowedConnectionStaysOpenForItsOwner)
{
    RawConnection owner;
    {
        SqliteConnection borrowed = SqliteConnection::borrowOrOpen(owner.db);
        EXPECT_EQ(borrowed.handle(), owner.db);
        EXPECT_FALSE(borrowed.ownsHandle());
        ASSERT_EQ(borrowed.exec(u"INSERT INTO deleted_messages VALUES (5)"_s), SQLITE_OK);
        // Closing a borrowed connection just lets go of the handle. The wrapper reads as closed,
        // while the owner goes on using the database below.
        EXPECT_EQ(borrowed.close(), SQLITE_OK);
        EXPECT_FALSE(borrowed.isOpen());
    }
    // Still usable after the wrapper went away, and no statement was left behind on it.
    EXPECT_EQ(owner.count("SELECT count(*) FROM deleted_messages"), 1);
    // Asked with null, SQLite returns the first statement still prepared on the connection, so
    // null as the answer means there is none.
    EXPECT_EQ(sqlite3_next_stmt(owner.db, nullptr), nullptr);

    // Without a handle to borrow it opens a connection of its own, which it then has to close
    // itself.
    SqliteConnection own = SqliteConnection::borrowOrOpen(nullptr);
    EXPECT_TRUE(own.isOpen());
    EXPECT_TRUE(own.ownsHandle());
    EXPECT_NE(own.handle(), owner.db);
}

TEST_F(SqliteLayerTest, MovingHandsOverTheConnectionOnce)
{
    SqliteConnection first = SqliteConnection::open();
    sqlite3 *handle = first.handle();
    SqliteConnection second(std::move(first));
    EXPECT_EQ(second.handle(), handle);
    EXPECT_TRUE(second.ownsHandle());
    EXPECT_FALSE(first.isOpen()); // NOLINT(bugprone-use-after-move): moved-from state is defined
    // A moved-from connection has nothing to close and reports success, so closing it does no harm
    // to the handle that `second` now holds.
    EXPECT_EQ(first.close(), SQLITE_OK);

    SqliteConnection third = SqliteConnection::open();
    // The target already had an open connection. It must end up with the moved handle and be able
    // to write through it.
    third = std::move(second);
    EXPECT_EQ(third.handle(), handle);
    EXPECT_EQ(third.exec(u"INSERT INTO deleted_messages VALUES (2)"_s), SQLITE_OK);
    EXPECT_EQ(third.changes(), 1);
}

// One value to bind, with the storage type SQLite must report for it and the value to be read
// back. For the type "null" the loop does not look at `expected`.
struct BindCase
{
    const char *name;
    std::function<int(SqliteStatement &)> bind;
    const char *type; // typeof() of the stored value
    QVariant expected;
};

TEST_F(SqliteLayerTest, EveryKindOfValueIsBoundAndReadBack)
{
    const QString hostile = u"Robert'); DROP TABLE samples; -- \"quoted\" ? %d ; 'x'"_s;
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    const QByteArray bytes("\x00\x01'\xff;", 5);
    const std::vector<BindCase> cases = {
        {"int64", [](SqliteStatement &s) { return s.bind(1, std::numeric_limits<qint64>::max()); },
         "integer", QVariant(std::numeric_limits<qint64>::max())},
        {"int", [](SqliteStatement &s) { return s.bind(1, -42); }, "integer",
         QVariant(qint64(-42))},
        {"double", [](SqliteStatement &s) { return s.bind(1, 1.1); }, "real", QVariant(1.1)},
        {"text", [&](SqliteStatement &s) { return s.bind(1, hostile); }, "text", QVariant(hostile)},
        {"unicode text", [](SqliteStatement &s) { return s.bind(1, u"Ünïcødé ✓ 日本"_s); }, "text",
         QVariant(u"Ünïcødé ✓ 日本"_s)},
        {"empty text", [](SqliteStatement &s) { return s.bind(1, u""_s); }, "text",
         QVariant(u""_s)},
        {"null text", [](SqliteStatement &s) { return s.bind(1, QString()); }, "null", QVariant()},
        {"blob", [&](SqliteStatement &s) { return s.bind(1, bytes); }, "blob", QVariant(bytes)},
        {"empty blob", [](SqliteStatement &s) { return s.bind(1, QByteArray("")); }, "blob",
         QVariant(QByteArray(""))},
        {"null blob", [](SqliteStatement &s) { return s.bind(1, QByteArray()); }, "null",
         QVariant()},
        {"nullopt", [](SqliteStatement &s) { return s.bind(1, std::nullopt); }, "null", QVariant()},
        {"bindNull", [](SqliteStatement &s) { return s.bindNull(1); }, "null", QVariant()},
    };

    SqliteConnection connection = SqliteConnection::open();
    // No declared type: the stored value keeps the type it was bound with.
    ASSERT_EQ(connection.exec(u"CREATE TABLE samples (value)"_s), SQLITE_OK);
    // One insert and one select serve all the cases, so each has to be reset before the next value
    // is bound. SQLite refuses to bind to a statement that has been stepped and not reset.
    SqliteStatement insert(connection, u"INSERT INTO samples (value) VALUES (?)"_s);
    SqliteStatement select(connection, u"SELECT typeof(value), value FROM samples WHERE rowid=?"_s);
    ASSERT_TRUE(insert.isValid());
    ASSERT_TRUE(select.isValid());

    for (const BindCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.bind(insert), SQLITE_OK);
        ASSERT_EQ(insert.step(), SQLITE_DONE);
        ASSERT_EQ(insert.reset(), SQLITE_OK);
        // The row just inserted, so the select below reads exactly this case's value.
        const qint64 rowId = connection.lastInsertRowId();

        ASSERT_EQ(select.bind(1, rowId), SQLITE_OK);
        ASSERT_EQ(select.step(), SQLITE_ROW);
        EXPECT_EQ(select.columnText(0), QString::fromLatin1(c.type));
        const QString type = QString::fromLatin1(c.type);
        // A stored NULL must come back as a null text and a null blob. The text and blob branches
        // below demand the opposite, so that an empty value is not confused with no value.
        if (type == u"null") {
            EXPECT_TRUE(select.isNull(1));
            EXPECT_TRUE(select.columnText(1).isNull());
            EXPECT_TRUE(select.columnBlob(1).isNull());
        } else {
            EXPECT_FALSE(select.isNull(1));
        }
        if (type == u"integer") {
            EXPECT_EQ(select.columnInt64(1), c.expected.toLongLong());
        }
        if (type == u"real") {
            EXPECT_DOUBLE_EQ(select.columnDouble(1), c.expected.toDouble());
        }
        if (type == u"text") {
            EXPECT_EQ(select.columnText(1), c.expected.toString());
            EXPECT_FALSE(select.columnText(1).isNull());
        }
        if (type == u"blob") {
            EXPECT_EQ(select.columnBlob(1), c.expected.toByteArray());
            EXPECT_FALSE(select.columnBlob(1).isNull());
        }
        // The row id matches one row, so a second step has to end the result.
        EXPECT_EQ(select.step(), SQLITE_DONE);
        ASSERT_EQ(select.reset(), SQLITE_OK);
    }
    // The hostile text was a value, not SQL: the table is still there with every row.
    EXPECT_EQ(RawConnection().count("SELECT count(*) FROM samples"), int(cases.size()));
}

TEST_F(SqliteLayerTest, ColumnsConvertBetweenTypesAsSqliteDoes)
{
    SqliteConnection connection = SqliteConnection::open();
    SqliteStatement select(connection, u"SELECT ?, ?"_s);
    // 2 to the power of 40 is 1099511627776, too large for 32 bits, so a value narrowed on the way
    // in or out would not compare equal.
    ASSERT_EQ(select.bind(1, qint64(1) << 40), SQLITE_OK);
    ASSERT_EQ(select.bind(2, 7), SQLITE_OK);
    ASSERT_EQ(select.step(), SQLITE_ROW);
    EXPECT_EQ(select.columnCount(), 2);
    EXPECT_EQ(select.columnInt64(0), qint64(1) << 40);
    // Bound as an integer, the 7 is read as text and then as a floating point number; SQLite
    // converts it on reading.
    EXPECT_EQ(select.columnText(1), u"7"_s);
    EXPECT_DOUBLE_EQ(select.columnDouble(1), 7.0);
}

TEST_F(SqliteLayerTest, StatementIsReusedAfterResetAndClearedBindings)
{
    SqliteConnection connection = SqliteConnection::open();
    SqliteStatement insert(connection, u"INSERT INTO messages (server_message_id, thread_id, "
                                       u"time_stamp, text, is_inbound) VALUES (?,?,?,?,?);"_s);
    ASSERT_TRUE(insert.isValid());
    for (int i = 1; i <= 3; ++i) {
        // The ids run from 5000000001 to 5000000003, beyond the 32-bit range.
        ASSERT_EQ(insert.bind(1, qint64(5000000000) + i), SQLITE_OK);
        ASSERT_EQ(insert.bind(2, i), SQLITE_OK);
        ASSERT_EQ(insert.bind(3, u"2011-03-13 07:06:4%1.000"_s.arg(i)), SQLITE_OK);
        ASSERT_EQ(insert.bind(4, u"message %1"_s.arg(i)), SQLITE_OK);
        ASSERT_EQ(insert.bind(5, 1), SQLITE_OK);
        ASSERT_EQ(insert.step(), SQLITE_DONE);
        ASSERT_EQ(insert.reset(), SQLITE_OK);
    }
    // Cleared bindings read as NULL: two unsent messages may both hold no server id.
    ASSERT_EQ(insert.clearBindings(), SQLITE_OK);
    ASSERT_EQ(insert.step(), SQLITE_DONE);
    ASSERT_EQ(insert.reset(), SQLITE_OK);
    ASSERT_EQ(insert.step(), SQLITE_DONE);
    ASSERT_EQ(insert.reset(), SQLITE_OK);

    // A server id already stored answers the constraint code, which the engine reads as "stored".
    ASSERT_EQ(insert.bind(1, qint64(5000000002)), SQLITE_OK);
    EXPECT_EQ(insert.step(), SQLITE_CONSTRAINT);
    // SQLite's reset repeats the error of the step before it, so this code does not mean that the
    // reset failed.
    EXPECT_EQ(insert.reset(), SQLITE_CONSTRAINT);
    EXPECT_EQ(connection.lastErrorCode(), SQLITE_CONSTRAINT);
    EXPECT_TRUE(connection.lastError().contains(u"UNIQUE"_s)) << qPrintable(connection.lastError());

    SqliteStatement select(connection, u"SELECT server_message_id, text FROM messages "
                                       u"ORDER BY client_message_id"_s);
    QList<qint64> ids;
    QStringList texts;
    // The second pass runs the same statement again and must start at the first row; the lists are
    // emptied each time, so they hold the result of the last pass.
    for (int pass = 0; pass < 2; ++pass) {
        ids.clear();
        texts.clear();
        while (select.step() == SQLITE_ROW) {
            // A NULL id is written as -1. The two messages inserted without an id are the two -1
            // at the end of the expected list, and the refused insert left no row.
            ids.append(select.isNull(0) ? -1 : select.columnInt64(0));
            texts.append(select.columnText(1));
        }
        ASSERT_EQ(select.reset(), SQLITE_OK);
    }
    EXPECT_EQ(ids, (QList<qint64>{5000000001, 5000000002, 5000000003, -1, -1}));
    EXPECT_EQ(texts.mid(0, 3), (QStringList{u"message 1"_s, u"message 2"_s, u"message 3"_s}));
    EXPECT_TRUE(texts.at(3).isNull());
}

TEST_F(SqliteLayerTest, FailedPrepareGivesAnInertStatementAndTheError)
{
    SqliteConnection connection = SqliteConnection::open();
    SqliteStatement broken(connection, u"SELEC nothing FROM"_s);
    EXPECT_FALSE(broken.isValid());
    EXPECT_EQ(broken.prepareResult(), SQLITE_ERROR);
    EXPECT_TRUE(connection.lastError().contains(u"syntax error"_s))
        << qPrintable(connection.lastError());
    // Calls on a statement that could not be prepared are harmless: they answer SQLITE_MISUSE, and
    // the columns read as null.
    EXPECT_EQ(broken.bind(1, 3), SQLITE_MISUSE);
    EXPECT_EQ(broken.step(), SQLITE_MISUSE);
    EXPECT_EQ(broken.reset(), SQLITE_MISUSE);
    EXPECT_TRUE(broken.isNull(0));
    EXPECT_TRUE(broken.columnText(0).isNull());

    SqliteStatement missingTable(connection, u"SELECT * FROM no_such_table"_s);
    EXPECT_FALSE(missingTable.isValid());
    EXPECT_TRUE(connection.lastError().contains(u"no_such_table"_s));

    // The cast picks the constructor for a raw handle. With no connection to ask, the statement
    // reports misuse as its prepare result.
    SqliteStatement noConnection(static_cast<sqlite3 *>(nullptr), u"SELECT 1"_s);
    EXPECT_FALSE(noConnection.isValid());
    EXPECT_EQ(noConnection.prepareResult(), SQLITE_MISUSE);

    SqliteConnection closed;
    EXPECT_EQ(closed.exec(u"SELECT 1"_s), SQLITE_MISUSE);
    // Even a connection that was not opened has an error text, so a caller can log it without
    // checking first.
    EXPECT_FALSE(closed.lastError().isEmpty());
}

TEST_F(SqliteLayerTest, ExecRunsABatchAndReportsTheFailingStatement)
{
    SqliteConnection connection = SqliteConnection::open();
    EXPECT_EQ(connection.exec(u"INSERT INTO deleted_messages VALUES (1); "
                              u"INSERT INTO deleted_messages VALUES (2);"_s),
              SQLITE_OK);
    // The first statement of this batch stores 3 and the second fails. With 1 and 2 from the batch
    // above, three rows remain.
    EXPECT_EQ(connection.exec(u"INSERT INTO deleted_messages VALUES (3); "
                              u"INSERT INTO nowhere VALUES (4);"_s),
              SQLITE_ERROR);
    EXPECT_TRUE(connection.lastError().contains(u"nowhere"_s));
    // Statements of a batch commit one by one: those before the failure stay.
    EXPECT_EQ(RawConnection().count("SELECT count(*) FROM deleted_messages"), 3);
}

TEST_F(SqliteLayerTest, CommittedTransactionIsSeenByOtherConnections)
{
    SqliteConnection connection = SqliteConnection::open();
    RawConnection other;
    {
        SqliteTransaction transaction(connection);
        ASSERT_EQ(transaction.beginResult(), SQLITE_OK);
        EXPECT_TRUE(transaction.isActive());
        ASSERT_EQ(connection.exec(u"INSERT INTO threads (recipient_ids) VALUES ('7')"_s),
                  SQLITE_OK);
        // The new row is not visible outside before the commit. The answer is 0 and not -1, so the
        // other connection could read while the transaction was open.
        EXPECT_EQ(other.count("SELECT count(*) FROM threads"), 0);
        ASSERT_EQ(transaction.commit(), SQLITE_OK);
        EXPECT_FALSE(transaction.isActive());
        // The transaction has already ended, so a second commit has nothing to act on and says so.
        EXPECT_EQ(transaction.commit(), SQLITE_MISUSE);
    }
    EXPECT_EQ(other.count("SELECT count(*) FROM threads"), 1);
    // Nothing is left open: a new transaction begins on the same connection.
    SqliteTransaction next(connection.handle());
    // Begins on the raw handle. SQLite does not nest BEGIN, so this would fail if the block above
    // had left its transaction open.
    EXPECT_EQ(next.beginResult(), SQLITE_OK);
}

TEST_F(SqliteLayerTest, UncommittedTransactionRollsBack)
{
    SqliteConnection connection = SqliteConnection::open();
    {
        // Left without a commit: the end of the block must undo both inserts below, and the
        // connection, declared outside, stays open.
        SqliteTransaction transaction(connection);
        ASSERT_EQ(transaction.beginResult(), SQLITE_OK);
        ASSERT_EQ(connection.exec(u"INSERT INTO threads (recipient_ids) VALUES ('7')"_s),
                  SQLITE_OK);
        ASSERT_EQ(connection.exec(u"INSERT INTO thread_recipients VALUES (1, 7)"_s), SQLITE_OK);
    }
    EXPECT_EQ(RawConnection().count("SELECT count(*) FROM threads"), 0);
    EXPECT_EQ(RawConnection().count("SELECT count(*) FROM thread_recipients"), 0);

    {
        SqliteTransaction transaction(connection);
        ASSERT_EQ(connection.exec(u"INSERT INTO deleted_messages VALUES (9)"_s), SQLITE_OK);
        // The same result by an explicit call, after which the transaction is no longer active and
        // the end of the block has nothing more to undo.
        EXPECT_EQ(transaction.rollback(), SQLITE_OK);
        EXPECT_FALSE(transaction.isActive());
    }
    EXPECT_EQ(RawConnection().count("SELECT count(*) FROM deleted_messages"), 0);
    // The connection is out of any transaction again.
    EXPECT_TRUE(sqlite3_get_autocommit(connection.handle()));

    SqliteTransaction nested(connection);
    SqliteTransaction inner(connection);
    EXPECT_EQ(nested.beginResult(), SQLITE_OK);
    // SQLite refuses a BEGIN inside an open transaction. The inner object must stay inactive, so
    // that its destruction does not end the outer transaction.
    EXPECT_EQ(inner.beginResult(), SQLITE_ERROR);
    EXPECT_FALSE(inner.isActive());

    SqliteTransaction none(static_cast<sqlite3 *>(nullptr));
    EXPECT_EQ(none.beginResult(), SQLITE_MISUSE);
    EXPECT_FALSE(none.isActive());
}

TEST_F(SqliteLayerTest, ImmediateTransactionTakesTheWriteLockWhenItBegins)
{
    RawConnection holder;
    RawConnection waiting;
    // Takes the write lock without writing anything. Neither raw connection waits, so the results
    // below come at once.
    ASSERT_EQ(sqlite3_exec(holder.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // A deferred transaction begins behind another writer; it would meet the lock at its first
    // write.
    {
        // In a block of its own, because it has to be ended before the next transaction can begin
        // on the same connection.
        SqliteTransaction deferred(waiting.db);
        EXPECT_TRUE(deferred.begun().ok());
        EXPECT_TRUE(deferred.isActive());
    }
    // An immediate one fails at once, before anything was written, and says why.
    {
        SqliteTransaction immediate(waiting.db, SqliteTransaction::Mode::Immediate);
        EXPECT_EQ(immediate.beginResult(), SQLITE_BUSY);
        EXPECT_FALSE(immediate.isActive());
        const StoreResult<> begun = immediate.begun();
        ASSERT_FALSE(begun.ok());
        EXPECT_TRUE(begun.error().isBusy());
        // The error carries the statement that failed, so a report can name it.
        EXPECT_EQ(begun.error().statement, u"BEGIN IMMEDIATE TRANSACTION"_s);
        EXPECT_FALSE(begun.error().message.isEmpty());
    }
    // Releases the write lock, so that the transaction below can take it.
    ASSERT_EQ(sqlite3_exec(holder.db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

    // Begun, it holds the lock before its first write: the other writer is the one kept out.
    SqliteTransaction immediate(waiting.db, SqliteTransaction::Mode::Immediate);
    ASSERT_TRUE(immediate.begun().ok());
    // The roles are now swapped: nothing has been written yet, but the lock is already held by the
    // other connection.
    EXPECT_EQ(sqlite3_exec(holder.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);
    // Goes through the raw handle and still belongs to the open transaction, since a transaction
    // is a matter of the connection and not of the wrapper.
    ASSERT_EQ(sqlite3_exec(waiting.db, "INSERT INTO deleted_messages VALUES (5)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    EXPECT_TRUE(immediate.commitResult().ok());
    EXPECT_EQ(holder.count("SELECT count(*) FROM deleted_messages"), 1);
    // Once ended, a second commit is a misuse, reported as such.
    EXPECT_EQ(immediate.commitResult().code(), SQLITE_MISUSE);
}

TEST_F(SqliteLayerTest, AConnectionThatCouldNotOpenGivesOneKindOfError)
{
    // A folder where the file should be: SQLite cannot open it as a database.
    const QString path = Database::sharedInstance().databasePath();
    // The file has to go first, as the folder takes the very same path.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    SqliteConnection failed = SqliteConnection::open();
    ASSERT_FALSE(failed.isOpen());
    const StoreError error = StoreError::couldNotOpen(failed);
    // The error takes its code from the failed open, so the cause is not lost; the extended code
    // repeats it, and no statement is named, because none was run.
    EXPECT_EQ(error.code, failed.openResult());
    EXPECT_NE(error.code, SQLITE_OK);
    EXPECT_EQ(error.extendedCode, error.code);
    EXPECT_TRUE(error.message.startsWith(u"not open"_s)) << qPrintable(error.message);
    EXPECT_TRUE(error.statement.isEmpty());

    // A borrowed null handle has nothing open either, and never reads as success.
    const StoreError borrowed = StoreError::couldNotOpen(SqliteConnection::borrow(nullptr));
    // No open was attempted here, so there is no failure code to pass on, and misuse stands in its
    // place.
    EXPECT_EQ(borrowed.code, SQLITE_MISUSE);
    ASSERT_TRUE(QDir(path).removeRecursively());
}

TEST_F(SqliteLayerTest, StatementOutlivingItsConnectionDoesNotLeakIt)
{
    auto connection = std::make_unique<SqliteConnection>(SqliteConnection::open());
    SqliteStatement select(*connection, u"SELECT count(*) FROM threads"_s);
    // Stops on a row and is not reset, so the statement is still in use when the connection is
    // closed.
    ASSERT_EQ(select.step(), SQLITE_ROW);
    // The close is deferred until the statement is finalized; LeakSanitizer catches a leak.
    EXPECT_EQ(connection->close(), SQLITE_BUSY);
    // The wrapper counts as closed at once, although SQLite still holds the connection for the
    // statement.
    EXPECT_FALSE(connection->isOpen());
    // The current row can still be read after the close; the table is empty, so the count is 0.
    EXPECT_EQ(select.columnInt(0), 0);
}
