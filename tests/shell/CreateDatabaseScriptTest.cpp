// The engine's statements come from their one catalogue (a header only: nothing to link), so
// that a statement that drifts from the schema fails here.
#include "Classes/engine/MessageStore.h"
#include "platform/foundation/Bundle.h"
#include "tests/support/TempEnvironment.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

// The creation script of the message store, run the way the database creation runs it: the whole
// file in one sqlite3_exec call on a new file.

namespace {

// Lets a unique_ptr own the database handle. sqlite3_close() refuses with SQLITE_BUSY while a
// statement is still unfinalized, so a Statement has to be destroyed before its Connection;
// declaring the connection first gives that order.
struct ConnectionCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// Finalizes the statement on every way out of a scope, so the early returns in the helpers need no
// cleanup of their own.
struct StatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

QString sql(const char *statement)
{
    return QString::fromUtf8(statement);
}

// Reads the script from the bundle. An empty array stands for both a missing resource and an
// unreadable file, and callers have to check for it: sqlite3_exec() succeeds on an empty text and
// would leave a database without tables.
QByteArray creationScript()
{
    const QString path = Bundle::pathForResource(QStringLiteral("create_database.sql"));
    QFile file(path);
    if (path.isNull() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// One row of PRAGMA table_info.
struct Column
{
    QString name;
    QString type;
    bool notNull;
    QString defaultValue; // null: no default
    // 0 outside the primary key, otherwise the column's place in it, counted from 1.
    int primaryKey;

    // QString equality does not tell null from empty. That does no harm to defaultValue, because
    // SQLite reports a default as its SQL text: an empty-string default would read as two quotes.
    bool operator==(const Column &) const = default;
};

// GoogleTest finds this function through the argument's namespace and uses it when a comparison
// fails, so it has to stay in the same namespace as the type.
void PrintTo(const Column &column, std::ostream *os)
{
    *os << "{" << column.name.toStdString() << " " << column.type.toStdString()
        << (column.notNull ? " NOT NULL" : "") << " default="
        << (column.defaultValue.isNull() ? "none" : column.defaultValue.toStdString())
        << " pk=" << column.primaryKey << "}";
}

// The common expected column: nullable and without a default. This fits an INTEGER PRIMARY KEY
// too, because table_info sets its notnull flag only where NOT NULL is written out.
Column col(const char *name, const char *type, int primaryKey = 0)
{
    return {QString::fromLatin1(name), QString::fromLatin1(type), false, QString(), primaryKey};
}

// The default is given as the SQL text that table_info reports, so "0" here means DEFAULT 0 in the
// script.
Column colDefault(const char *name, const char *type, const char *defaultValue)
{
    return {QString::fromLatin1(name), QString::fromLatin1(type), false,
            QString::fromLatin1(defaultValue), 0};
}

struct TableCase
{
    const char *table;
    std::vector<Column> columns;
};

void PrintTo(const TableCase &tableCase, std::ostream *os)
{
    *os << tableCase.table;
}

// Serves two users: the column test takes one case per table, and the index test walks the same
// list to know which tables to ask about. A new table belongs here so that both see it. The local
// static is built on first use, which makes it ready when test registration asks for it during
// static initialization.
const std::vector<TableCase> &tableCases()
{
    static const std::vector<TableCase> cases = {
        {"recipients",
         {col("recipient_id", "INTEGER", 1), col("destination", "TEXT"),
          col("chat_service_id", "INTEGER"), colDefault("cannot_call", "INTEGER", "0"),
          col("ab_record_id", "INTEGER"), col("ab_record_modification_date", "TEXT"),
          col("display_name", "TEXT"), col("image_url", "TEXT")}},
        {"threads",
         {col("thread_id", "INTEGER", 1), col("recipient_ids", "TEXT"),
          colDefault("unread_message_count", "INTEGER", "0")}},
        {"thread_recipients", {col("thread_id", "INTEGER"), col("recipient_id", "INTEGER")}},
        {"messages",
         {col("client_message_id", "INTEGER", 1), col("server_message_id", "INTEGER"),
          col("thread_id", "INTEGER"), col("time_stamp", "TEXT"), col("text", "TEXT"),
          col("is_inbound", "INTEGER"), colDefault("status", "INTEGER", "0")}},
        {"statuses",
         {col("server_message_id", "INTEGER"), col("recipient_id", "INTEGER"),
          col("status", "INTEGER")}},
        {"deleted_messages", {col("server_message_id", "INTEGER")}},
        {"database_info", {col("version", "REAL"), col("creation_unix_time", "INTEGER")}},
    };
    return cases;
}

// One row of PRAGMA index_list with the indexed columns from PRAGMA index_info.
struct Index
{
    QString table;
    QString name;
    QStringList columns;
    bool unique;
    // Set when the index has a WHERE clause. Such an index holds just some of the rows, and SQLite
    // uses it only for a query whose own condition implies that clause.
    bool partial;

    bool operator==(const Index &) const = default;
};

void PrintTo(const Index &index, std::ostream *os)
{
    *os << "{" << index.table.toStdString() << "." << index.name.toStdString() << " ("
        << index.columns.join(u',').toStdString() << ")" << (index.unique ? " unique" : "")
        << (index.partial ? " partial" : "") << "}";
}

// A statement that the store runs and the access path that must serve it: "INDEX <name>" (also
// matches a covering index or an index used for IN) or "INTEGER PRIMARY KEY".
struct LookupCase
{
    const char *statement;
    const char *expectedPath;
    // Only statements that read a whole table by nature may scan one.
    bool scanAllowed;
};

void PrintTo(const LookupCase &lookup, std::ostream *os)
{
    *os << lookup.statement;
}

// Two of the expected paths are not indexes the script names. "sqlite_autoindex_messages_1" is
// SQLite's own name for the index behind the first UNIQUE constraint of messages, here on
// server_message_id. "INTEGER PRIMARY KEY" means a lookup by the row id itself, which needs no
// separate index.
const LookupCase kLookups[] = {
    // Receive pass.
    {MessageStore::kSelectSenderSql, "INDEX recipients_by_destination", false},
    {MessageStore::kSelectThreadSql, "INDEX threads_by_recipient_ids", false},
    {MessageStore::kIncrementUnreadCountSql, "INTEGER PRIMARY KEY", false},
    {MessageStore::kSelectClientMessageIdSql, "INDEX sqlite_autoindex_messages_1", false},
    // Sending.
    {MessageStore::kSelectMessagesWithStatusSql, "INDEX messages_by_status", false},
    {MessageStore::kSelectThreadDestinationsSql, "INDEX thread_recipients_by_thread", false},
    {MessageStore::kUpdateServerMessageIdSql, "INTEGER PRIMARY KEY", false},
    {MessageStore::kUpdateStatusByClientMessageIdSql, "INTEGER PRIMARY KEY", false},
    {MessageStore::kSelectStatusByServerMessageIdSql, "INDEX sqlite_autoindex_messages_1", false},
    {MessageStore::kDeleteStatusesSql, "INDEX statuses_by_server_message_id", false},
    {MessageStore::kUpdateStatusByServerMessageIdSql, "INDEX sqlite_autoindex_messages_1", false},
    // Recipients.
    {MessageStore::kSelectRecipientByDestinationSql, "INDEX recipients_by_destination", false},
    {MessageStore::kSelectRecipientByIdSql, "INTEGER PRIMARY KEY", false},
    {MessageStore::kUpdateDisplayNameAndImageUrlSql, "INTEGER PRIMARY KEY", false},
    // Address-book matching.
    {MessageStore::kSelectLinkSql, "INDEX recipients_by_destination", false},
    {MessageStore::kUpdateLinkSql, "INDEX recipients_by_destination", false},
    {MessageStore::kSelectLinkedRecipientsSql, "INDEX recipients_by_ab_record_id", false},
    {MessageStore::kUnlinkSql, "INTEGER PRIMARY KEY", false},
    // Server-side deletion.
    {MessageStore::kDeleteDeletedMessageSql, "INDEX deleted_messages_by_server_message_id", false},
    // Inbox: every thread is listed, but each thread's newest message and count come from the
    // index.
    {"select m.thread_id, m.time_stamp, m.text, tr.recipient_id, (select count(*) from messages "
     "where thread_id=t.thread_id), t.unread_message_count, m.status, m.client_message_id from "
     "messages m, threads t, thread_recipients tr, recipients r where m.thread_id=t.thread_id and "
     "tr.thread_id=t.thread_id and r.recipient_id=tr.recipient_id and m.time_stamp=(select "
     "max(time_stamp) from messages m1 where m1.thread_id=m.thread_id) order by m.time_stamp desc",
     "INDEX messages_by_thread", true},
    {"SELECT text FROM messages WHERE thread_id=? ORDER BY time_stamp DESC LIMIT 1",
     "INDEX messages_by_thread", false},
    {"select (select count(*) from messages where thread_id=?), unread_message_count from threads "
     "where thread_id=?",
     "INDEX messages_by_thread", false},
    {"SELECT thread_id FROM messages WHERE server_message_id=?",
     "INDEX sqlite_autoindex_messages_1", false},
    {"SELECT recipient_id FROM thread_recipients WHERE thread_id=?",
     "INDEX thread_recipients_by_thread", false},
    {"INSERT INTO deleted_messages (server_message_id) SELECT server_message_id FROM messages "
     "WHERE thread_id=?",
     "INDEX messages_by_thread", false},
    {"DELETE FROM messages WHERE thread_id=?", "INDEX messages_by_thread", false},
    {"DELETE FROM thread_recipients WHERE thread_id=?", "INDEX thread_recipients_by_thread", false},
    {MessageStore::kDeleteOrphanedStatusesSql, "INDEX sqlite_autoindex_messages_1", true},
    // Thread screen.
    {"select text, time_stamp, is_inbound, server_message_id, client_message_id, status from "
     "messages where thread_id=? ORDER BY time_stamp ASC",
     "INDEX messages_by_thread", false},
    {"DELETE FROM messages WHERE client_message_id IN (?,?,?)", "INTEGER PRIMARY KEY", false},
};

// Keeps the path of one database file per test, with helpers to run the script and read back what
// it made. create() connects and runs the script; open() alone connects to whatever the file holds
// and makes the file if it is absent. Tests open a second connection after the first has closed to
// see what was really committed.
class CreateDatabaseScriptTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        // The base comes first, because documentsPath() is asked for right after it.
        TempEnvironment::SetUp();
        m_path = QDir(documentsPath()).filePath(QStringLiteral("Ombrel.sqlite"));
    }

    Connection open() const
    {
        sqlite3 *db = nullptr;
        const int result = sqlite3_open_v2(m_path.toUtf8().constData(), &db,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // Wrapped before the result is looked at: SQLite usually hands out a handle even when
        // opening fails, and that handle must be closed too.
        Connection connection(db);
        EXPECT_EQ(result, SQLITE_OK);
        return connection;
    }

    // Prepares `sql` and binds the arguments: texts as text, NULL as NULL, everything else as a
    // 64-bit integer. `result` receives the code of preparing.
    static Statement prepare(sqlite3 *db, const QString &sql, const QVariantList &arguments,
                             int *result)
    {
        // Stays null when preparing fails, which skips the binding loop and makes the returned
        // Statement empty.
        sqlite3_stmt *raw = nullptr;
        *result = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr);
        // SQLite counts parameters from 1, hence i + 1 below. Parameters beyond the end of the
        // list stay unbound and read as NULL, so a statement can be prepared or explained without
        // arguments.
        for (int i = 0; raw && i < arguments.size(); ++i) {
            const QVariant &argument = arguments.at(i);
            // The text branch passes SQLITE_TRANSIENT to make SQLite copy the bytes; the temporary
            // from toUtf8() is gone as soon as the call returns.
            if (argument.isNull())
                sqlite3_bind_null(raw, i + 1);
            else if (argument.typeId() == QMetaType::QString)
                sqlite3_bind_text(raw, i + 1, argument.toString().toUtf8().constData(), -1,
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(raw, i + 1, argument.toLongLong());
        }
        return Statement(raw);
    }

    // Runs the script as one batch; `error` receives SQLite's message on failure.
    static int runScript(sqlite3 *db, QString *error = nullptr)
    {
        const QByteArray script = creationScript();
        // An empty script would run without an error, so it is caught here and not by the result
        // code.
        EXPECT_FALSE(script.isEmpty());
        char *message = nullptr;
        // The statements run one after another up to the first that fails. A transaction begun
        // before the failure is then still open on this connection.
        const int result = sqlite3_exec(db, script.constData(), nullptr, nullptr, &message);
        // On success the message is still null and becomes a null string.
        if (error)
            *error = QString::fromUtf8(message);
        // SQLite allocated the message, so its own function has to free it; a null pointer is
        // accepted.
        sqlite3_free(message);
        return result;
    }

    // Creates the store on a new file; the connection stays open.
    Connection create() const
    {
        Connection db = open();
        QString error;
        // A failure is recorded but does not stop the test: the caller still gets the connection,
        // and its own checks go on.
        EXPECT_EQ(runScript(db.get(), &error), SQLITE_OK) << error.toStdString();
        return db;
    }

    // Every row of a query, each column as text (a null text for NULL).
    static QList<QStringList> rows(sqlite3 *db, const QString &sql,
                                   const QVariantList &arguments = {})
    {
        int prepared = SQLITE_OK;
        const Statement statement = prepare(db, sql, arguments, &prepared);
        EXPECT_EQ(prepared, SQLITE_OK) << sql.toStdString() << ": " << sqlite3_errmsg(db);
        // The failure is already recorded above; without a statement there is nothing to step
        // through.
        if (prepared != SQLITE_OK)
            return {};
        sqlite3_stmt *raw = statement.get();
        QList<QStringList> result;
        int step;
        while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
            QStringList row;
            for (int column = 0; column < sqlite3_column_count(raw); ++column) {
                // SQLite converts numbers to text here, so an integer 3 is compared as "3" and a
                // real 1.1 as "1.1". The buffer is valid only until the next step, hence the copy
                // into a QString.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(raw, column));
                row.append(text ? QString::fromUtf8(text) : QString());
            }
            result.append(row);
        }
        // An error ends the loop just as the last row does; SQLITE_DONE alone means that the
        // result is complete.
        EXPECT_EQ(step, SQLITE_DONE) << sql.toStdString() << ": " << sqlite3_errmsg(db);
        return result;
    }

    // Runs one statement with bound arguments; answers its result code.
    static int execute(sqlite3 *db, const QString &sql, const QVariantList &arguments = {})
    {
        int prepared = SQLITE_OK;
        const Statement statement = prepare(db, sql, arguments, &prepared);
        if (prepared != SQLITE_OK)
            return prepared;
        const int step = sqlite3_step(statement.get());
        // A finished statement answers SQLITE_OK, so callers compare with one value for both
        // preparing and running. Other codes pass through unchanged, such as SQLITE_CONSTRAINT, or
        // SQLITE_ROW when the statement yields a row.
        return step == SQLITE_DONE ? SQLITE_OK : step;
    }

    // Takes the first column of the first row. No row and a NULL both give a null string, so a
    // lookup that finds nothing fails a comparison with an expected id.
    static QString scalar(sqlite3 *db, const QString &sql, const QVariantList &arguments = {})
    {
        const QList<QStringList> result = rows(db, sql, arguments);
        return result.isEmpty() || result.first().isEmpty() ? QString() : result.first().first();
    }

    // Also lists the tables that SQLite adds by itself, and sorts by name so that the result can
    // be compared with a fixed list.
    static QStringList tableNames(sqlite3 *db)
    {
        QStringList names;
        for (const QStringList &row :
             rows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY "
                                     "name")))
            names.append(row.first());
        return names;
    }

    QString m_path;
};

TEST_F(CreateDatabaseScriptTest, ScriptIsAUtf8ResourceThatCreatesTheStoreInOneTransaction)
{
    const QByteArray script = creationScript();
    ASSERT_FALSE(script.isEmpty());
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder knows of an error only after it has read the bytes, so this has to come before
    // hasError().
    const QString decoded = decoder(script);
    EXPECT_FALSE(decoder.hasError());
    EXPECT_FALSE(decoded.trimmed().isEmpty());

    Connection db = create();
    // The batch committed what it began: nothing is left pending on the connection.
    EXPECT_NE(sqlite3_get_autocommit(db.get()), 0);
    // Closing the first connection makes the names below come from the file, not from the state of
    // the connection that ran the script.
    db.reset();

    Connection reopened = open();
    // SQLite makes sqlite_sequence itself as soon as a table uses AUTOINCREMENT.
    EXPECT_EQ(tableNames(reopened.get()),
              (QStringList{"database_info", "deleted_messages", "messages", "recipients",
                           "sqlite_sequence", "statuses", "thread_recipients", "threads"}));
}

class CreateDatabaseScriptColumnsTest : public CreateDatabaseScriptTest,
                                        public ::testing::WithParamInterface<TableCase>
{
};

TEST_P(CreateDatabaseScriptColumnsTest, TableHasExactlyItsColumns)
{
    Connection db = create();
    std::vector<Column> actual;
    for (const QStringList &row :
         rows(db.get(), QStringLiteral("PRAGMA table_info(%1)").arg(GetParam().table))) {
        // cid, name, type, notnull, dflt_value, pk
        actual.push_back({row.at(1), row.at(2), row.at(3) != u"0", row.at(4), row.at(5).toInt()});
    }
    // Comparing the vectors also compares length and order, so an added, missing or moved column
    // fails as well as a changed one.
    EXPECT_EQ(actual, GetParam().columns);
}

INSTANTIATE_TEST_SUITE_P(Tables, CreateDatabaseScriptColumnsTest, ::testing::ValuesIn(tableCases()),
                         [](const ::testing::TestParamInfo<TableCase> &info) {
                             // The table's name ends the test's name, so it has to be unique and
                             // made of letters, digits and underscores.
                             return std::string(info.param.table);
                         });

TEST_F(CreateDatabaseScriptTest, CreatesExactlyTheIndexesOfTheLookups)
{
    Connection db = create();
    // Listed by table and then by index name, the order that the found indexes are sorted into
    // below; a new entry has to go in its sorted place. The index on ab_record_id is the one
    // partial index, and the automatic one on server_message_id the one unique index.
    const std::vector<Index> expected = {
        {"deleted_messages",
         "deleted_messages_by_server_message_id",
         {"server_message_id"},
         false,
         false},
        {"messages", "messages_by_status", {"status"}, false, false},
        {"messages", "messages_by_thread", {"thread_id", "time_stamp"}, false, false},
        {"messages", "sqlite_autoindex_messages_1", {"server_message_id"}, true, false},
        {"recipients", "recipients_by_ab_record_id", {"ab_record_id"}, false, true},
        {"recipients",
         "recipients_by_destination",
         {"destination", "chat_service_id"},
         false,
         false},
        {"statuses", "statuses_by_server_message_id", {"server_message_id"}, false, false},
        {"thread_recipients",
         "thread_recipients_by_thread",
         {"thread_id", "recipient_id"},
         false,
         false},
        {"threads", "threads_by_recipient_ids", {"recipient_ids"}, false, false},
    };

    std::vector<Index> actual;
    for (const TableCase &tableCase : tableCases()) {
        const QString table = QString::fromLatin1(tableCase.table);
        // seq, name, unique, origin, partial
        for (const QStringList &list :
             rows(db.get(), QStringLiteral("PRAGMA index_list(%1)").arg(table))) {
            // The columns start empty and are filled by the inner query, because index_list tells
            // about the index as a whole and index_info about its columns.
            Index index{table, list.at(1), {}, list.at(2) == u"1", list.at(4) == u"1"};
            // seqno, cid, name; in key order
            for (const QStringList &info :
                 rows(db.get(), QStringLiteral("PRAGMA index_info(%1)").arg(list.at(1))))
                index.columns.append(info.at(2));
            actual.push_back(index);
        }
    }
    // index_list promises no order by name. std::tie compares the tables first and looks at the
    // index names only when the tables are equal, so messages_by_status comes before
    // messages_by_thread, and both before the automatic index.
    std::sort(actual.begin(), actual.end(), [](const Index &a, const Index &b) {
        return std::tie(a.table, a.name) < std::tie(b.table, b.name);
    });
    EXPECT_EQ(actual, expected);
}

TEST_F(CreateDatabaseScriptTest, InsertsTheSingleDatabaseInfoRow)
{
    Connection db = create();
    const QList<QStringList> info =
        rows(db.get(), QStringLiteral("SELECT version, creation_unix_time FROM database_info"));
    // Stops the test if there is no row, as first() on an empty list is not allowed.
    ASSERT_EQ(info.size(), 1);
    EXPECT_DOUBLE_EQ(info.first().at(0).toDouble(), 1.1);
    EXPECT_EQ(info.first().at(1), QStringLiteral("0"));
    // As text, a stored number and a stored string "1.1" look the same, so the storage class is
    // asked for separately.
    EXPECT_EQ(scalar(db.get(), QStringLiteral("SELECT typeof(version) FROM database_info")),
              QStringLiteral("real"));
}

TEST_F(CreateDatabaseScriptTest, MessageAndThreadIdsAreNeverReused)
{
    Connection db = create();
    sqlite3 *d = db.get();
    // Gives each of the two tables the ids 1 to 3. The server ids run from 100 to 102, since that
    // column takes no duplicates.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(execute(d, sql(MessageStore::kInsertThreadSql), {QString::number(i + 1)}),
                  SQLITE_OK);
        ASSERT_EQ(execute(d, sql(MessageStore::kInsertReceivedMessageSql),
                          {100 + i, 1, QStringLiteral("2011-05-0%1 10:00:00.000").arg(i + 1),
                           QStringLiteral("hello"), 1}),
                  SQLITE_OK);
    }
    // SQLite keeps here the highest id it has given out for each AUTOINCREMENT table, and deleting
    // rows does not lower it.
    EXPECT_EQ(rows(d, QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name")),
              (QList<QStringList>{{"messages", "3"}, {"threads", "3"}}));

    // Deleting the newest rows must not free their ids.
    ASSERT_EQ(execute(d, QStringLiteral("DELETE FROM messages WHERE client_message_id=3")),
              SQLITE_OK);
    ASSERT_EQ(execute(d, QStringLiteral("DELETE FROM threads WHERE thread_id=3")), SQLITE_OK);
    ASSERT_EQ(execute(d, sql(MessageStore::kInsertThreadSql), {QStringLiteral("9")}), SQLITE_OK);
    // Ids 1 and 2 are left, so without AUTOINCREMENT SQLite would take the largest plus one and
    // give 3 again. The kept counter stands at 3 and gives 4.
    EXPECT_EQ(sqlite3_last_insert_rowid(d), 4);
    ASSERT_EQ(execute(d, sql(MessageStore::kInsertSentMessageSql),
                      {4, QStringLiteral("2011-05-04 10:00:00.000"), QStringLiteral("hi"),
                       QVariant(), 3}),
              SQLITE_OK);
    // The last row id belongs to the connection's latest insert into whichever table, so this 4 is
    // the message's and the one above the thread's.
    EXPECT_EQ(sqlite3_last_insert_rowid(d), 4);
}

TEST_F(CreateDatabaseScriptTest, ColumnsBehaveAsTheStatementsExpect)
{
    Connection db = create();
    sqlite3 *d = db.get();
    const QString insertReceived = sql(MessageStore::kInsertReceivedMessageSql);
    const QString insertSent = sql(MessageStore::kInsertSentMessageSql);
    const QString insertThread = sql(MessageStore::kInsertThreadSql);
    const QString selectThread = sql(MessageStore::kSelectThreadSql);

    // A received message without text keeps NULL and reads status 0.
    ASSERT_EQ(execute(d, insertReceived,
                      {Q_INT64_C(9000000000), 1, QStringLiteral("2011-05-01 10:00:00.000"),
                       QVariant(), 1}),
              SQLITE_OK);
    // The server id 9000000000 is larger than 4294967295, so it also shows that ids beyond 32 bits
    // are kept whole. typeof() tells a NULL text from an empty one.
    EXPECT_EQ(rows(d, QStringLiteral("SELECT typeof(text), status, server_message_id FROM "
                                     "messages")),
              (QList<QStringList>{{"null", "0", "9000000000"}}));

    // The same server id again is a constraint failure, which the receive path reads as
    // "already stored"; the row stays single.
    EXPECT_EQ(execute(d, insertReceived,
                      {Q_INT64_C(9000000000), 1, QStringLiteral("2011-05-01 10:00:00.000"),
                       QStringLiteral("again"), 1}),
              SQLITE_CONSTRAINT);
    // SQLITE_CONSTRAINT covers several kinds of constraint; the extended code shows that it was
    // the unique server id and not, for example, a NOT NULL column.
    EXPECT_EQ(sqlite3_extended_errcode(d), SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_EQ(scalar(d, QStringLiteral("SELECT count(*) FROM messages")), QStringLiteral("1"));

    // Messages not yet accepted by the server all hold NULL.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(execute(d, insertSent,
                          {1, QStringLiteral("2011-05-01 10:00:01.000"), QStringLiteral("out"),
                           QVariant(), 3}),
                  SQLITE_OK);
    // A UNIQUE column takes several NULLs, because SQLite counts each as different from the
    // others. Both unsent messages can therefore wait side by side.
    EXPECT_EQ(scalar(d, QStringLiteral("SELECT count(*) FROM messages WHERE server_message_id IS "
                                       "NULL AND status=3")),
              QStringLiteral("2"));

    // Identity text written by the send path is found by the receive path's bound integer.
    ASSERT_EQ(execute(d, insertThread, {QStringLiteral("7")}), SQLITE_OK);
    ASSERT_EQ(execute(d, insertThread, {QStringLiteral("3,12,40")}), SQLITE_OK);
    // The column has TEXT affinity, so SQLite turns the bound integer 7 into '7' before comparing
    // it with the stored text. Without that affinity an integer would never equal a text and the
    // lookup would find nothing.
    EXPECT_EQ(scalar(d, selectThread, {7}), QStringLiteral("1"));
    EXPECT_EQ(scalar(d, selectThread, {QStringLiteral("3,12,40")}), QStringLiteral("2"));
    // A bound integer is stored as text as well.
    ASSERT_EQ(execute(d, insertThread, {8}), SQLITE_OK);
    EXPECT_EQ(scalar(d, QStringLiteral("SELECT typeof(recipient_ids) FROM threads WHERE "
                                       "thread_id=3")),
              QStringLiteral("text"));

    // The unread count starts at 0 so that "+1" gives 1.
    ASSERT_EQ(execute(d, sql(MessageStore::kIncrementUnreadCountSql), {1}), SQLITE_OK);
    // NULL + 1 is NULL, so a count without a default would never start to rise. The zeros of
    // threads 2 and 3 show that the update touched only the thread it was given.
    EXPECT_EQ(rows(d, QStringLiteral("SELECT thread_id, unread_message_count FROM threads ORDER "
                                     "BY thread_id")),
              (QList<QStringList>{{"1", "1"}, {"2", "0"}, {"3", "0"}}));

    // A recipient stored without cannot_call reads 0; one from the receive path keeps its value.
    ASSERT_EQ(
        execute(d, sql(MessageStore::kInsertRecipientSql), {QStringLiteral("+15551234567"), 0}),
        SQLITE_OK);
    ASSERT_EQ(execute(d, sql(MessageStore::kInsertSenderSql), {QStringLiteral("40404"), 0, 1}),
              SQLITE_OK);
    // Neither insert sets ab_record_id; typeof() shows that it is then NULL and not a stored 0.
    EXPECT_EQ(rows(d, QStringLiteral("SELECT recipient_id, cannot_call, typeof(ab_record_id) FROM "
                                     "recipients ORDER BY recipient_id")),
              (QList<QStringList>{{"1", "0", "null"}, {"2", "1", "null"}}));
}

class CreateDatabaseScriptLookupTest : public CreateDatabaseScriptTest,
                                       public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(CreateDatabaseScriptLookupTest, LookupUsesAnIndex)
{
    // The store is empty and holds no ANALYZE statistics, so the plan follows from the schema and
    // the statement alone.
    Connection db = create();
    const LookupCase &lookup = GetParam();
    // EXPLAIN QUERY PLAN describes the statement without running it, so the updates and deletions
    // among the cases change nothing and their parameters can stay unbound.
    QStringList plan;
    // id, parent, notused, detail
    for (const QStringList &row : rows(db.get(), QStringLiteral("EXPLAIN QUERY PLAN ") +
                                                     QString::fromUtf8(lookup.statement)))
        plan.append(row.at(3));
    const QString text = plan.join(u'\n');
    SCOPED_TRACE(text.toStdString());

    const QString expected = QString::fromLatin1(lookup.expectedPath);
    // A plan step contains, for example, "USING INDEX messages_by_status". When the index already
    // holds every column the query needs, SQLite writes "USING COVERING INDEX" instead, which is
    // just as good.
    EXPECT_TRUE(text.contains(QStringLiteral("USING ") + expected) ||
                text.contains(QStringLiteral("USING COVERING ") + expected));
    // SQLite writes SEARCH for a step that looks rows up by key and SCAN for one that walks
    // through them. The whole plan is searched, so a scan in a subquery fails the case as well.
    if (!lookup.scanAllowed) {
        EXPECT_FALSE(text.contains(QStringLiteral("SCAN ")));
    }
}

INSTANTIATE_TEST_SUITE_P(Statements, CreateDatabaseScriptLookupTest, ::testing::ValuesIn(kLookups));

class CreateDatabaseScriptStatementTest : public CreateDatabaseScriptTest,
                                          public ::testing::WithParamInterface<const char *>
{
};

// A statement of the engine that names a table or column the script does not create fails to
// prepare, long before a user's message would meet it.
TEST_P(CreateDatabaseScriptStatementTest, PreparesOnTheNewSchema)
{
    Connection db = create();
    int prepared = SQLITE_OK;
    // Preparing is enough, because it already resolves the names of tables and columns. Nothing is
    // bound and nothing runs.
    const Statement statement = prepare(db.get(), sql(GetParam()), {}, &prepared);
    EXPECT_EQ(prepared, SQLITE_OK) << GetParam() << ": " << sqlite3_errmsg(db.get());
    // Preparing an empty text or a mere comment also answers SQLITE_OK but gives no statement, so
    // this is checked separately.
    EXPECT_NE(statement, nullptr);
}

// A statement added to kStatements gets its own test without a change here.
INSTANTIATE_TEST_SUITE_P(Engine, CreateDatabaseScriptStatementTest,
                         ::testing::ValuesIn(MessageStore::kStatements));

TEST_F(CreateDatabaseScriptTest, SecondRunOnTheSameFileFailsAndChangesNothing)
{
    {
        Connection db = create();
        // The new time differs from the 0 that the script writes, so a second run that replaced or
        // added the row would show.
        ASSERT_EQ(execute(db.get(), QStringLiteral("UPDATE database_info SET version=1.100000, "
                                                   "creation_unix_time=1700000000")),
                  SQLITE_OK);
        ASSERT_EQ(execute(db.get(), QStringLiteral("INSERT INTO threads (recipient_ids) VALUES "
                                                   "('5')")),
                  SQLITE_OK);
    }
    // Read through a connection of its own, which closes when the lambda returns and so holds no
    // lock during the second run.
    const QList<QStringList> schemaBefore = [&] {
        Connection db = open();
        return rows(db.get(), QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY "
                                             "name"));
    }();

    {
        Connection db = open();
        QString error;
        EXPECT_EQ(runScript(db.get(), &error), SQLITE_ERROR);
        EXPECT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
        // The failed batch's transaction ends with the connection, as the creation closes it.
    }

    // A fresh connection sees only what is committed in the file, and whatever the failed batch
    // had begun is rolled back by now.
    Connection db = open();
    EXPECT_EQ(rows(db.get(), QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY "
                                            "name")),
              schemaBefore);
    EXPECT_EQ(rows(db.get(), QStringLiteral("SELECT version, creation_unix_time FROM "
                                            "database_info")),
              (QList<QStringList>{{"1.1", "1700000000"}}));
    EXPECT_EQ(rows(db.get(), QStringLiteral("SELECT thread_id, recipient_ids FROM threads")),
              (QList<QStringList>{{"1", "5"}}));
}

TEST_F(CreateDatabaseScriptTest, FailurePartWayLeavesNoTableBehind)
{
    // A table in the way of a later statement makes the batch stop after several tables were
    // already created.
    {
        Connection db = open();
        // Runs outside a transaction and so is committed at once, before the script starts.
        ASSERT_EQ(execute(db.get(), QStringLiteral("CREATE TABLE statuses (x)")), SQLITE_OK);
        QString error;
        EXPECT_EQ(runScript(db.get(), &error), SQLITE_ERROR);
        // The message has to name the table in the way, which shows that the batch stopped there
        // and not at some earlier statement.
        EXPECT_TRUE(error.contains(QStringLiteral("statuses"))) << error.toStdString();
    }

    Connection db = open();
    // Closing the connection rolled back the open transaction, so the tables created before the
    // stop are gone, and sqlite_sequence with them. Just the table made beforehand is left.
    EXPECT_EQ(tableNames(db.get()), QStringList{QStringLiteral("statuses")});
}

} // namespace
