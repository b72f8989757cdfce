/*
 * Checks the layering rules of SourceRules in three ways: on the real source tree, on small texts
 * held in a table, and on a temporary tree written to disk. The first and third go through
 * violationsUnder, which lists the files, reads them and hands each text to violationsInFile; the
 * table calls violationsInFile directly. The path given to that function decides which rules
 * apply, so the same text can pass in one folder and fail in another. The tests share no state,
 * only the helper that turns violations into failure messages.
 */
#include "SourceRules.h"

#include "KolvoBuildConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Joins the violations one to a line for a failed assertion's message, so that it names every
// offending file and line. An empty list gives an empty string. Callers convert the result with
// toStdString because it is streamed into a gtest message.
QString describe(const QList<SourceRules::Violation> &violations)
{
    QStringList lines;
    for (const SourceRules::Violation &violation : violations)
        lines.append(violation.toString());
    return lines.join(u'\n');
}

} // namespace

// The tree as it is keeps the rules.
TEST(ArchitectureTest, SqlNetworkManagersAndThreadsStayInTheirLayers)
{
    // QStringLiteral takes only a string literal, so the macro must expand to a quoted path and
    // not to a variable.
    const QString root = QStringLiteral(KOLVO_SOURCE_DIR);
    // The paths come back relative to the root, with forward slashes and the folder name in front,
    // which is the form the two checks below compare.
    const QStringList files = SourceRules::sourceFiles(root);
    // The scan found the tree, not an empty folder.
    ASSERT_TRUE(files.contains(u"Classes/engine/MessageStore.cpp"_s));
    // One known file is checked from each folder, because sourceFiles walks Classes and platform
    // separately and a missing folder adds no paths instead of failing. Without both checks, a
    // wrong root would give no violations and the test would pass. Moving or renaming either file
    // means changing its name here.
    ASSERT_TRUE(files.contains(u"platform/net/NetworkAccess.cpp"_s));
    const QList<SourceRules::Violation> violations = SourceRules::violationsUnder(root);
    EXPECT_TRUE(violations.isEmpty()) << describe(violations).toStdString();
}

// Each line planted in a file of its own: what it breaks, or nothing.
TEST(ArchitectureTest, EachRuleCatchesWhatItForbidsAndOnlyThat)
{
    struct Case
    {
        const char *name;
        // Relative to the source root, as sourceFiles would give it. Folder prefixes and the base
        // name select the rules, and a store file must also mention its class: RetrieverStore.cpp
        // holding only Retriever:: is treated as no store.
        QString path;
        QString text;
        // Compared with the first violation alone; when count is above 1, the rules of the others
        // are not checked.
        QString rule;  // empty: no violation
        int line = 1;  // of the first violation
        // Code rules count each match, so an include of QNetworkAccessManager and a variable of
        // that type make 2. Text rules count each literal after joining: "BEGIN;" "INSERT ..."
        // "COMMIT;" side by side is one literal and gives 1, while BEGIN and COMMIT in two exec
        // calls give 2.
        int count = 1; // of violations
    };
    // Several rows differ mainly in their path, to pin down an exemption: the SELECT uid query
    // passes under platform/services/SocialNetwork but breaks sql-text in the compose folder.
    // Count covers the violations of all rules together, so a new row's text should break just the
    // one rule it names at its path. In a store, sql-text is off and transaction-text is on, which
    // is why a DELETE passes there and a BEGIN IMMEDIATE does not.
    const Case cases[] = {
        {"a SQLite call in a screen model", u"Classes/conversations/thread/ThreadModel.cpp"_s,
         u"void f(sqlite3 *db) { sqlite3_exec(db, kSql, nullptr, nullptr, nullptr); }"_s,
         u"sqlite-call"_s},
        {"a SQLite call spread over lines", u"Classes/shell/sync/Counter.cpp"_s,
         u"int f(sqlite3 *db)\n{\n    return sqlite3_changes\n        (db);\n}\n"_s,
         u"sqlite-call"_s, 3},
        {"a statement's text in the settings", u"Classes/shell/settings/Settings.cpp"_s,
         u"const auto sql = u\"SELECT version FROM database_info\"_s;"_s, u"sql-text"_s},
        {"a statement split over literals", u"Classes/compose/Recipients.cpp"_s,
         u"const char *sql =\n    \"INSERT \"\n    \"INTO recipients VALUES (?)\";"_s,
         u"sql-text"_s, 2},
        {"an update", u"Classes/conversations/thread/OutboundStatusView.cpp"_s,
         u"run(\"UPDATE messages SET status=? WHERE client_message_id=?\");"_s, u"sql-text"_s},
        {"a transaction by hand", u"Classes/conversations/inbox/HeaderDataSource.cpp"_s,
         u"exec(\"BEGIN IMMEDIATE TRANSACTION\"); exec(\"COMMIT\");"_s, u"sql-text"_s, 1, 2},
        {"a raw-string statement", u"Classes/engine/Sender.cpp"_s,
         u"auto sql = QStringLiteral(R\"(DELETE FROM statuses WHERE x = \"y\")\");"_s,
         u"sql-text"_s},
        {"a manager of a screen's own", u"platform/ui/media/ImageLoader.cpp"_s,
         u"m_network = new QNetworkAccessManager(this);"_s, u"network-manager"_s},
        {"a manager in the application", u"Classes/app/AppDelegateTracking.cpp"_s,
         u"#include <QNetworkAccessManager>\nQNetworkAccessManager manager;"_s,
         u"network-manager"_s, 1, 2},
        {"a file named like a store that holds another class",
         u"Classes/engine/RetrieverStore.cpp"_s,
         u"void Retriever::f(sqlite3 *db) { sqlite3_step(statement); }"_s, u"sqlite-call"_s},
        {"a store class outside the store folders", u"Classes/compose/RecipientPickStore.cpp"_s,
         u"void RecipientPickStore::f() { sqlite3_step(statement); }"_s, u"sqlite-call"_s},

        {"a transaction by hand in a store", u"Classes/conversations/inbox/HeaderStore.cpp"_s,
         u"void HeaderStore::f()\n{\n    exec(\"BEGIN IMMEDIATE\");\n    exec(\"COMMIT\");\n}\n"_s,
         u"transaction-text"_s, 3, 2},
        {"a script with its own transaction in a store", u"Classes/engine/MessageStore.cpp"_s,
         u"void MessageStore::f() { exec(\"BEGIN;\" \"INSERT INTO t VALUES (1);\" \"COMMIT;\"); }"_s,
         u"transaction-text"_s},
        {"a savepoint in a store", u"Classes/conversations/thread/ThreadMessageStore.cpp"_s,
         u"void ThreadMessageStore::f() { exec(u\"SAVEPOINT keep\"_s); }"_s, u"transaction-text"_s},
        {"an error of a connection that did not open, by hand", u"Classes/engine/Sender.cpp"_s,
         u"fail({connection.openResult(), connection.openResult(), msg, QString()});"_s,
         u"open-error-by-hand"_s},
        {"the same error named as a type", u"Classes/shell/settings/Settings.cpp"_s,
         u"return StoreError{ connection -> openResult(), 1, m, {} };"_s, u"open-error-by-hand"_s},
        {"the transaction helper", u"Classes/shell/store/SqliteTransaction.cpp"_s,
         u"SqliteTransaction::SqliteTransaction() { sqlite3_exec(m_db, \"BEGIN IMMEDIATE\", 0, 0, "
         "0); }"_s,
         QString()},
        {"a trigger's body in a store", u"Classes/engine/ThreadStore.cpp"_s,
         u"void ThreadStore::f() { exec(\"CREATE TRIGGER t AFTER DELETE ON x BEGIN DELETE FROM y; "
         "END;\"); }"_s,
         QString()},
        {"the one way to build the open error", u"Classes/shell/store/StoreResult.cpp"_s,
         u"StoreError StoreError::couldNotOpen(const SqliteConnection &c) { return {c.openResult()}; }"_s,
         QString()},
        {"an open result read for a report", u"Classes/engine/Sender.cpp"_s,
         u"EngineHooks::reportSqliteError(connection.openResult(), connection.lastError());"_s,
         QString()},
        {"a pool of a model's own", u"Classes/conversations/inbox/HeaderDataSource.cpp"_s,
         u"#include <QThreadPool>\nm_pool = std::make_unique<QThreadPool>();"_s, u"own-thread"_s, 1,
         2},
        {"the global pool", u"platform/ui/media/ImageLoader.cpp"_s,
         u"QThreadPool::globalInstance()->start([] {});"_s, u"own-thread"_s},
        {"a raw thread", u"Classes/app/AppDelegate.h"_s,
         u"class AppDelegate {\n    std::thread m_worker;\n};"_s, u"own-thread"_s, 2},
        {"a concurrent run", u"platform/services/BannerClient.cpp"_s,
         u"auto f = QtConcurrent::run([] { return 1; });"_s, u"own-thread"_s},
        {"a thread made from a function", u"Classes/compose/contacts/Builder.cpp"_s,
         u"QThread *t = QThread::create([] {});"_s, u"own-thread"_s},
        {"the foundation's worker", u"platform/foundation/OperationQueue.cpp"_s,
         u"m_thread.reset(QThread::create([this] { workerLoop(); }));"_s, QString()},
        {"the worker used, threads only named", u"Classes/compose/PhoneNumbersDataSource.cpp"_s,
         u"m_worker.run([] {});\nQThread::currentThread(); std::this_thread::yield();"_s,
         QString()},
        {"an engine store", u"Classes/engine/MessageStore.cpp"_s,
         u"StoreResult<> MessageStore::f() { sqlite3_exec(m_db, \"DELETE FROM x\", 0, 0, 0); }"_s,
         QString()},
        {"a store beside its model", u"Classes/conversations/inbox/HeaderStore.h"_s,
         u"class HeaderStore {\n static constexpr const char *k = \"SELECT thread_id FROM threads\";"_s,
         QString()},
        {"the connection layer", u"Classes/shell/store/SqliteConnection.cpp"_s,
         u"int SqliteConnection::exec() { return sqlite3_exec(m_db, \"PRAGMA x\", 0, 0, 0); }"_s,
         QString()},
        {"the social network's own queries in its SDK",
         u"platform/services/SocialNetworkRequest.cpp"_s,
         u"return QStringLiteral(\"SELECT uid FROM user WHERE uid = %1\");"_s, QString()},
        {"the same query in a screen", u"Classes/compose/chatservices/FacebookChatService.cpp"_s,
         u"return QStringLiteral(\"SELECT uid FROM user WHERE uid = %1\");"_s, u"sql-text"_s},
        {"the network layer", u"platform/net/NetworkAccess.cpp"_s,
         u"managers().setLocalData(new QNetworkAccessManager);"_s, QString()},
        {"comments name what they like", u"Classes/conversations/thread/BubbleDataSource.cpp"_s,
         u"// sqlite3_exec(\"SELECT * FROM t\") and a QNetworkAccessManager\n"
         "/* sqlite3_step(s); DELETE FROM x */ int x = 1;"_s,
         QString()},
        {"words in user texts", u"Classes/compose/ComposeController2.cpp"_s,
         u"tr(\"Select a contact\"); tr(\"Update the settings\"); tr(\"Begin\");"_s, QString()},
        {"a link is not a comment", u"Classes/shell/welcome/Welcome.cpp"_s,
         u"open(\"https://example.org//x\"); sqlite3_free(p);"_s, u"sqlite-call"_s},
        {"a connection of the thread screen's own",
         u"Classes/conversations/thread/BubbleController.cpp"_s,
         u"void f()\n{\n    SqliteConnection connection = SqliteConnection::open();\n}\n"_s,
         u"screen-database"_s, 3, 2},
        {"a lazy getter left to open a connection in the thread model",
         u"Classes/conversations/thread/BubbleDataSource.cpp"_s,
         u"name = recipient->compositeNameWithDb(nullptr); n = r->phoneNumberWithDb( nullptr );"_s,
         u"screen-database"_s, 1, 2},
        {"the compose screen inserting recipients itself",
         u"Classes/compose/ComposeController2Recipients.cpp"_s,
         u"int f() { return recipient->addWithDb(nullptr); }"_s, u"screen-database"_s},
        {"the thread's snapshot reads on its worker's connection",
         u"Classes/conversations/thread/ThreadSnapshot.cpp"_s,
         u"SqliteConnection c = SqliteConnection::open(); r->compositeNameWithDb(db);"_s,
         QString()},
        {"a getter on a connection the caller holds", u"Classes/compose/ComposeController2.cpp"_s,
         u"QString f(sqlite3 *db) { return recipient->phoneNumberWithDb(db); }"_s, QString()},
        {"a factory that reads on its own operation",
         u"Classes/compose/ComposeController2Recipients.cpp"_s,
         u"SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();"_s, QString()},
        {"a token's label read on the main thread", u"Classes/compose/AppPickerTextField.cpp"_s,
         u"void f()\n{\n    label = recipient->compositeNameWithDb(nullptr);\n"
         "    manual = recipient->abRecordIdWithDb( NULL ) == 0;\n}\n"_s,
         u"screen-database"_s, 3, 2},
        {"an inbox row reading its parties' numbers",
         u"Classes/conversations/inbox/HeaderItem.cpp"_s,
         u"party.phoneNumber = recipient.phoneNumberWithDb(0);"_s, u"screen-database"_s},
        {"a settings screen reading a recipient", u"Classes/account/settings/Blocked.cpp"_s,
         u"return r->imageUrlWithDb(nullptr);"_s, u"screen-database"_s},
        {"the updater queued from a settings screen",
         u"Classes/account/settings/SettingsController.cpp"_s,
         u"SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();"_s, QString()},
        {"a screen's model on its worker's connection",
         u"Classes/conversations/inbox/HeaderDataSource.cpp"_s,
         u"SqliteConnection c = SqliteConnection::open();\nr->compositeNameWithDb(c.handle());"_s,
         QString()},
        {"the inbox's store class", u"Classes/conversations/inbox/HeaderStore.cpp"_s,
         u"name = recipient->compositeNameWithDb(nullptr);"_s, QString()},
        {"the engine, outside the screens' folders", u"Classes/engine/Sender.cpp"_s,
         u"recipient->compositeNameWithDb(nullptr);"_s, QString()},
        {"an SQLite type passed through", u"Classes/engine/Retriever.cpp"_s,
         u"int Retriever::f(sqlite3 *db) { return db ? SQLITE_OK : SQLITE_MISUSE; }"_s, QString()},

        {"a screen's static slot for a call up",
         u"Classes/shell/welcome/WelcomeViewController.cpp"_s,
         u"std::function<bool()> &query()\n{\n    static std::function<bool()> query;\n"
         "    return query;\n}\n"_s,
         u"static-function-slot"_s, 3},
        {"the static setter that fills it", u"Classes/shell/welcome/WelcomeViewController.h"_s,
         u"class W\n{\npublic:\n    static void setNumberNormalizer(\n"
         "        std::function<QString(const QString &)> normalizer);\n};\n"_s,
         u"static-function-slot"_s, 4},
        {"a slot made once and never freed", u"Classes/engine/Sender.cpp"_s,
         u"auto &slot() { static auto *hook = new std::function<void(int)>; return *hook; }"_s,
         u"static-function-slot"_s},
        {"a test seam named so", u"Classes/engine/ReversePhoneLookup.cpp"_s,
         u"static void setConnectionOpenerForTesting(std::function<SqliteConnection()> o);\n"
         "static auto *openerForTesting = new std::function<SqliteConnection()>;"_s,
         QString()},
        {"a static call that takes a callback", u"Classes/engine/MessageDeleter.h"_s,
         u"static void deleteLater(int id, std::function<void(bool)> done);"_s, QString()},
        {"a callback held by its object", u"Classes/conversations/BubbleDataSource.h"_s,
         u"static constexpr int kPass = 50;\nstd::function<void()> m_deleteRequester;"_s,
         QString()},
        {"the platform keeps its own slots", u"platform/foundation/MainThread.cpp"_s,
         u"static std::function<void()> pending;"_s, QString()},
    };
    for (const Case &c : cases) {
        // All rows run through the same assertions, so the row's name in the trace is what tells a
        // failure's origin.
        SCOPED_TRACE(c.name);
        // Works on the two strings alone and reads nothing from disk, so the paths in the table
        // need not exist.
        const QList<SourceRules::Violation> found = SourceRules::violationsInFile(c.path, c.text);
        // Clean rows end here, since first() below must not be called on an empty list.
        if (c.rule.isEmpty()) {
            EXPECT_TRUE(found.isEmpty()) << describe(found).toStdString();
            continue;
        }
        // An ASSERT, because first() needs at least one element. It leaves the whole test, so the
        // rows after a wrong count are not run. The exact count also catches a second rule firing
        // on the same text.
        ASSERT_EQ(found.size(), c.count) << describe(found).toStdString();
        // The list is ordered by rule, in the order violationsInFile checks them, and by position
        // only within a rule.
        EXPECT_EQ(found.first().rule, c.rule);
        EXPECT_EQ(found.first().file, c.path);
        EXPECT_EQ(found.first().line, c.line);
    }
}

// A violation planted in a tree on disk fails the scan, and the file and line are named.
TEST(ArchitectureTest, APlantedViolationFailsTheScanOfATree)
{
    // The folder and what was written into it are removed when this object goes out of scope.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Writes one file of the tree. WriteOnly truncates, so writing a path again replaces its text,
    // which the second half of the test relies on for main.cpp and ThreadStore.cpp. The lambda
    // returns nothing because gtest's ASSERT macros need a void function; a failed one leaves the
    // lambda, not the test.
    const auto write = [&](const QString &path, const QByteArray &text) {
        // QFile does not create missing folders, so the parent path is made first; mkpath also
        // succeeds when it already exists.
        ASSERT_TRUE(QDir(root.path()).mkpath(QFileInfo(root.filePath(path)).path()));
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed, and its buffer flushed, when the lambda ends, so the scan that
        // follows reads the full text.
        file.write(text);
    };
    // The first three files each hold something forbidden elsewhere, placed where it is allowed.
    // This one counts as a store because its name ends in Store, it lies in the engine folder and
    // its text contains ThreadStore::.
    write(u"Classes/engine/ThreadStore.cpp"_s,
          "StoreResult<> ThreadStore::f() { sqlite3_step(s); }\n");
    write(u"platform/net/URLRequest.cpp"_s, "QNetworkAccessManager *m;\n");
    write(u"platform/foundation/OperationQueue.cpp"_s, "auto *t = QThread::create(loop);\n");
    // Lies outside both scanned folders; sourceFiles adds it by name.
    write(u"main.cpp"_s, "int main() {}\n");
    // The baseline: with nothing reported here, the violations found later come from the writes
    // below.
    EXPECT_TRUE(SourceRules::violationsUnder(root.path()).isEmpty());

    write(u"Classes/shell/sync/SettingsUpdater.cpp"_s,
          "int f()\n{\n    return count(u\"SELECT SUM (unread_message_count) FROM "
          "threads\"_s);\n}\n");
    write(u"main.cpp"_s, "int main() { QNetworkAccessManager m; }\n");
    write(u"Classes/shell/welcome/WelcomeViewController.h"_s,
          "class WelcomeViewController\n{\n    static void setPushTypesEnabledQuery("
          "std::function<bool()> query);\n};\n");
    // Still a store after the rewrite, so the literal breaks transaction-text and not sql-text as
    // well.
    write(u"Classes/engine/ThreadStore.cpp"_s,
          "StoreResult<> ThreadStore::f()\n{\n    exec(\"BEGIN IMMEDIATE TRANSACTION\");\n}\n");
    write(u"platform/services/BannerClient.cpp"_s,
          "void BannerClient::f()\n{\n    m_decoder = std::thread([] {});\n}\n");
    const QList<SourceRules::Violation> found = SourceRules::violationsUnder(root.path());
    // Five writes, one violation each. An ASSERT, because the at() calls below need all five
    // elements.
    ASSERT_EQ(found.size(), 5) << describe(found).toStdString();
    // The files are sorted by path with case counted, so the order is Classes, main.cpp, platform,
    // whatever order they were written in. For the rules on literals, the text after the rule is
    // the literal itself, without quotes.
    EXPECT_EQ(found.at(0).toString(),
              u"Classes/engine/ThreadStore.cpp:3: transaction-text: BEGIN IMMEDIATE TRANSACTION"_s);
    // The 44 characters are the path (38), ":3: " (4) and the first two letters of the rule; a
    // change of the path changes the number.
    EXPECT_EQ(found.at(1).toString().left(44), u"Classes/shell/sync/SettingsUpdater.cpp:3: sq"_s);
    EXPECT_TRUE(found.at(2).toString().startsWith(
        u"Classes/shell/welcome/WelcomeViewController.h:3: static-function-slot"_s))
        << found.at(2).toString().toStdString();
    EXPECT_EQ(found.at(3).file, u"main.cpp"_s);
    EXPECT_EQ(found.at(3).rule, u"network-manager"_s);
    // For the rules on code, the text is the whole line with comments and literals blanked, and
    // toString trims its indentation. This line has neither, so it appears as written.
    EXPECT_EQ(
        found.at(4).toString(),
        u"platform/services/BannerClient.cpp:3: own-thread: m_decoder = std::thread([] {});"_s);
}
