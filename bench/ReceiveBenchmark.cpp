// Times one receive pass of 1,000 new messages from 50 senders against the same rows written
// with raw SQLite calls on the same fresh database file:
// - the store's own statements per message (find the sender, find its thread, insert the
//   message, raise the unread count; a new sender's recipient, thread and membership inserts),
//   each committed on its own, as the pass commits them;
// - bare message inserts, committed one by one and in one transaction.
// The figures run in turns, several times each, so that the machine's load falls on all of them
// alike; each prints its minimum and median, and the pass is compared by median. Not run by the
// tests:
//   cmake --build build-rel --target kolvo_bench && build-rel/kolvo_bench
// and then times reply parsing (ParseBenchmark.h), the inbox model (InboxBenchmark.h) and
// opening a long thread (ThreadBenchmark.h).
#include "InboxBenchmark.h"
#include "MarkupBenchmark.h"
#include "ParseBenchmark.h"
#include "ThreadBenchmark.h"

#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/MessageStore.h"
#include "Classes/engine/Retriever.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/store/Database.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/store/SqliteStatement.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMessages = 1000;
constexpr int kSenders = 50;
constexpr int kRuns = 7;
constexpr qint64 kFirstServerId = 4294967296LL;
const QString kOwnNumber = u"+15550001111"_s;
const QString kTimeStamp = u"2011-03-04 17:22:05.123"_s;

QString sourceOf(int message)
{
    return u"+1555%1"_s.arg(200 + message % kSenders, 7, 10, QChar(u'0'));
}

QString textOf(int message)
{
    return u"Benchmark message %1"_s.arg(message);
}

// The reply as the request layer hands it over: one dictionary per "message" element.
QVariantMap replyRoot()
{
    QVariantList messages;
    for (int i = 0; i < kMessages; ++i) {
        const QVariantMap receiver{{u"destination"_s, kOwnNumber},
                                   {u"destination_service_id"_s, u"0"_s},
                                   {u"status"_s, u"unknown"_s},
                                   {u"server_message_id"_s, QString::number(kFirstServerId + i)}};
        messages.append(QVariantMap{{u"source"_s, sourceOf(i)},
                                    {u"source_service_id"_s, u"0"_s},
                                    {u"cannot_call"_s, u"0"_s},
                                    {u"system"_s, u"false"_s},
                                    {u"is_new"_s, u"True"_s},
                                    {u"time_stamp"_s, kTimeStamp},
                                    {u"text"_s, QVariantMap{{u"#text"_s, textOf(i)}}},
                                    {u"receiver"_s, receiver}});
    }
    return {{u"message"_s, messages}};
}

void freshStore()
{
    Database::resetSharedInstanceForTesting();
    Database::sharedInstance().createIfNecessaryWithForce(true);
}

// One run of the receive pass; answers the time and how many messages it stored.
std::pair<qint64, int> receivePass(const QVariantMap &root)
{
    freshStore();
    Settings::sharedInstance().setLastServerMessageId(0);
    auto retriever = Retriever::retriever();
    QElapsedTimer timer;
    timer.start();
    retriever->processMessages(root);
    return {timer.nsecsElapsed(), retriever->numInboundProcessed()};
}

// The longest time the main thread waits for the store's write lock, as a message the user sends
// does (Sender::sendNewMessage), while a receive pass runs on another thread, as the network
// thread runs it; answers that wait and the pass's time.
std::pair<qint64, qint64> mainThreadWaitDuringPass(const QVariantMap &root)
{
    freshStore();
    Settings::sharedInstance().setLastServerMessageId(0);
    auto retriever = Retriever::retriever();
    std::atomic<bool> done{false};
    QElapsedTimer passTimer;
    passTimer.start();
    std::thread pass([&] {
        retriever->processMessages(root);
        done = true;
    });
    qint64 longest = 0;
    while (!done) {
        QElapsedTimer wait;
        wait.start();
        {
            auto lock = MessageStore::writeLock();
        }
        longest = std::max(longest, wait.nsecsElapsed());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pass.join();
    const qint64 passTime = passTimer.nsecsElapsed();
    // What the pass posted to the main thread.
    QCoreApplication::processEvents();
    return {longest, passTime};
}

struct PlainMessage
{
    std::string source;
    std::string otherForm;
    std::string text;
    qint64 serverId = 0;
};

std::vector<PlainMessage> plainMessages()
{
    std::vector<PlainMessage> result;
    for (int i = 0; i < kMessages; ++i) {
        const QString source = sourceOf(i);
        result.push_back({source.toStdString(), source.mid(1).toStdString(),
                          textOf(i).toStdString(), kFirstServerId + i});
    }
    return result;
}

int bindText(sqlite3_stmt *statement, int index, const std::string &text)
{
    return sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_STATIC);
}

// Steps a write and makes it ready for the next one; false when it failed.
bool stepWrite(sqlite3_stmt *statement)
{
    const int result = sqlite3_step(statement);
    sqlite3_reset(statement);
    return result == SQLITE_DONE;
}

// The store's own statements for each message, prepared once and committed one by one, with
// nothing around them but the SQLite C calls. Answers the time, or -1 when a statement failed.
qint64 storeStatementsAlone(const std::vector<PlainMessage> &messages)
{
    freshStore();
    const std::string timeStamp = kTimeStamp.toStdString();
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    if (Database::sharedInstance().open(&db) != SQLITE_OK)
        return -1;
    const char *const sql[] = {
        "SELECT recipient_id FROM recipients WHERE (destination=? OR destination=?) and "
        "chat_service_id=?",
        "INSERT INTO recipients (destination, chat_service_id, cannot_call) VALUES (?,?,?)",
        "SELECT thread_id FROM threads WHERE recipient_ids=?",
        "INSERT INTO threads (recipient_ids) VALUES (?)",
        "INSERT INTO thread_recipients (thread_id, recipient_id) VALUES (?,?)",
        "INSERT INTO messages (server_message_id, thread_id, time_stamp, text, is_inbound) "
        "VALUES (?,?,?,?,?);",
        "UPDATE threads SET unread_message_count = unread_message_count+1 WHERE thread_id=?",
    };
    sqlite3_stmt *statements[7] = {};
    bool ok = true;
    for (int i = 0; i < 7; ++i)
        ok = ok && sqlite3_prepare_v2(db, sql[i], -1, &statements[i], nullptr) == SQLITE_OK;
    auto [findSender, insertSender, findThread, insertThread, insertMember, insertMessage,
          raiseUnread] = statements;

    for (const PlainMessage &message : messages) {
        if (!ok)
            break;
        bindText(findSender, 1, message.source);
        bindText(findSender, 2, message.otherForm);
        sqlite3_bind_int(findSender, 3, 0);
        qint64 recipientId = 0;
        qint64 threadId = 0;
        if (sqlite3_step(findSender) == SQLITE_ROW)
            recipientId = sqlite3_column_int64(findSender, 0);
        sqlite3_reset(findSender);
        if (recipientId == 0) {
            bindText(insertSender, 1, message.source);
            sqlite3_bind_int(insertSender, 2, 0);
            sqlite3_bind_int(insertSender, 3, 0);
            ok = stepWrite(insertSender);
            recipientId = sqlite3_last_insert_rowid(db);
            // Bound without a copy: the text must outlive the step.
            const std::string identity = std::to_string(recipientId);
            bindText(insertThread, 1, identity);
            ok = ok && stepWrite(insertThread);
            threadId = sqlite3_last_insert_rowid(db);
            sqlite3_bind_int64(insertMember, 1, threadId);
            sqlite3_bind_int64(insertMember, 2, recipientId);
            ok = ok && stepWrite(insertMember);
        } else {
            sqlite3_bind_int64(findThread, 1, recipientId);
            if (sqlite3_step(findThread) == SQLITE_ROW)
                threadId = sqlite3_column_int64(findThread, 0);
            sqlite3_reset(findThread);
        }
        sqlite3_bind_int64(insertMessage, 1, message.serverId);
        sqlite3_bind_int64(insertMessage, 2, threadId);
        bindText(insertMessage, 3, timeStamp);
        bindText(insertMessage, 4, message.text);
        sqlite3_bind_int(insertMessage, 5, 1);
        ok = ok && threadId != 0 && stepWrite(insertMessage);
        sqlite3_bind_int64(raiseUnread, 1, threadId);
        ok = ok && stepWrite(raiseUnread);
    }
    for (sqlite3_stmt *statement : statements)
        sqlite3_finalize(statement);
    Database::sharedInstance().close(db);
    const qint64 elapsed = timer.nsecsElapsed();
    return ok ? elapsed : -1;
}

qint64 rawInserts(bool oneTransaction)
{
    freshStore();
    SqliteConnection connection = SqliteConnection::open();
    connection.exec(u"INSERT INTO threads (recipient_ids) VALUES ('1')"_s);
    QElapsedTimer timer;
    timer.start();
    if (oneTransaction)
        connection.exec(u"BEGIN TRANSACTION"_s);
    SqliteStatement insert(connection,
                           u"INSERT INTO messages (server_message_id, thread_id, time_stamp, "
                           "text, is_inbound) VALUES (?,?,?,?,?)"_s);
    for (int i = 0; i < kMessages; ++i) {
        insert.reset();
        insert.bind(1, qint64(kFirstServerId + i));
        insert.bind(2, 1);
        insert.bind(3, kTimeStamp);
        insert.bind(4, textOf(i));
        insert.bind(5, 1);
        insert.step();
    }
    if (oneTransaction)
        connection.exec(u"COMMIT TRANSACTION"_s);
    return timer.nsecsElapsed();
}

struct Figure
{
    QString name;
    std::vector<qint64> runs;

    qint64 min() const { return *std::min_element(runs.begin(), runs.end()); }
    qint64 median() const
    {
        std::vector<qint64> sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

QString ms(qint64 ns)
{
    return QString::number(ns / 1e6, 'f', 1);
}

// Prints the receive figures; false when a run did not store every message.
bool receiveBenchmark(QTextStream &out)
{
    const QVariantMap root = replyRoot();
    const std::vector<PlainMessage> plain = plainMessages();
    // The registry is built once per process, not per pass.
    ChatServiceManager::sharedInstance();

    Figure pass{u"receive pass"_s, {}};
    Figure storeStatements{u"store statements, one commit each"_s, {}};
    Figure oneByOne{u"raw inserts, one commit each"_s, {}};
    Figure together{u"raw inserts, one transaction"_s, {}};
    bool ok = true;
    for (int run = 0; run < kRuns; ++run) {
        const auto [elapsed, stored] = receivePass(root);
        ok = ok && stored == kMessages;
        pass.runs.push_back(elapsed);
        const qint64 statements = storeStatementsAlone(plain);
        ok = ok && statements >= 0;
        storeStatements.runs.push_back(statements);
        oneByOne.runs.push_back(rawInserts(false));
        together.runs.push_back(rawInserts(true));
    }

    out << "receive: " << kMessages << " messages from " << kSenders << " senders, " << kRuns
        << " runs each (min / median ms)\n";
    for (const Figure *figure : {&pass, &storeStatements, &oneByOne, &together})
        out << "  " << figure->name.leftJustified(36) << ms(figure->min()) << " / "
            << ms(figure->median()) << "\n";
    for (const Figure *figure : {&storeStatements, &oneByOne, &together})
        out << "  pass / " << figure->name.leftJustified(36)
            << QString::number(double(pass.median()) / double(figure->median()), 'f', 2) << "\n";
    Figure longestWait{u"main thread's longest wait for the write lock"_s, {}};
    Figure passBeside{u"the pass beside it"_s, {}};
    for (int run = 0; run < kRuns; ++run) {
        const auto [wait, passTime] = mainThreadWaitDuringPass(root);
        longestWait.runs.push_back(wait);
        passBeside.runs.push_back(passTime);
    }
    out << "  while a pass runs on another thread, the main thread takes the write lock every "
           "ms:\n";
    for (const Figure *figure : {&longestWait, &passBeside})
        out << "  " << figure->name.leftJustified(48) << ms(figure->min()) << " / "
            << ms(figure->median()) << "\n";
    if (!ok)
        out << "  a run did not store every message\n";
    out.flush();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString documents = QDir(dir.path()).filePath(u"Documents"_s);
    QDir().mkpath(documents);
    qputenv("KOLVO_DOCUMENTS_DIR", documents.toUtf8());
    qputenv("KOLVO_DATA_DIR", dir.path().toUtf8());
    UserDefaults::setStandardStoragePath(QDir(dir.path()).filePath(u"UserDefaults.cbor"_s));
    Bundle::resetForTesting();
    Settings::resetSharedInstanceForTesting();
    Settings::sharedInstance().setTeravoxPhoneNumber(kOwnNumber);

    // Names given on the command line (receive, parse, markup, inbox, thread) run only those
    // figures.
    const QStringList chosen = app.arguments().mid(1);
    const auto runs = [&](const QString &name) {
        return chosen.isEmpty() || chosen.contains(name);
    };
    QTextStream out(stdout);
    bool ok = true;
    if (runs(u"receive"_s)) {
        ok = receiveBenchmark(out) && ok;
        out << "\n";
    }
    if (runs(u"parse"_s)) {
        runParseBenchmark(out);
        out << "\n";
    }
    if (runs(u"markup"_s)) {
        runMarkupBenchmark(out);
        out << "\n";
    }
    if (runs(u"inbox"_s)) {
        ok = runInboxBenchmark(out) && ok;
        out << "\n";
    }
    if (runs(u"thread"_s))
        ok = runThreadBenchmark(out) && ok;
    out.flush();
    return ok ? 0 : 1;
}
