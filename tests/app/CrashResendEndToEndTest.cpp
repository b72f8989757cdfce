#include "tests/support/TrustedAuthority.h"
#include "tools/localservice/LocalPush.h"
#include "tools/localservice/LocalService.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <map>

#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

// Whether the process has ended (a zombie not yet reaped counts as ended).
bool crashTestProcessEnded(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// The outgoing messages of the store at `path` as (text, status), oldest first.
std::vector<std::pair<QString, int>> crashTestOutgoing(const QString &path)
{
    std::vector<std::pair<QString, int>> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return rows;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT text, status FROM messages WHERE is_inbound = 0 ORDER BY "
                           "client_message_id",
                           -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(
                                  sqlite3_column_text(statement, 0))),
                              sqlite3_column_int(statement, 1));
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

} // namespace

// The sending application killed with SIGKILL while its sends are on the wire, then started again
// over the same folders, as after a crash or a power cut: the other account receives each message
// the application saved exactly once. The application (with a person typing into a thread's send
// bar) runs in processes of its own against the local service, which runs here and counts what it
// stores for the other account. The kill comes at the moment the service stores a message and
// before its answer leaves, so the killed application still holds that message as unsent.
class CrashResendEndToEndTest : public ::testing::Test
{
protected:
    const QString kMe = u"+15550001111"_s;
    const QString kMyToken = u"my-token"_s;
    const QString kFriend = u"+15552223333"_s;

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char *folder : {"documents", "data", "config", "cache", "share", "runtime"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(folder)));
        QFile::setPermissions(home.filePath(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        service.addAccount({kMe, kMyToken, {}});
        service.addAccount({kFriend, u"friend-token"_s, {}});
        service.setMessageObserver([this](const LocalService::StoredMessage &message) {
            if (message.destination != kFriend)
                return;
            const int stored = ++storedForFriend;
            const qint64 pid = killPid.load();
            if (pid > 0 && stored == killAt.load()) {
                // The answer to this send must not reach the application.
                ::kill(pid_t(pid), SIGKILL);
                QDeadlineTimer dead(5000);
                while (!crashTestProcessEnded(pid) && !dead.hasExpired())
                    QThread::msleep(2);
                killPid = 0;
                ++kills;
            }
        });
        ASSERT_TRUE(service.start(authority.serverIdentity()));
    }

    void TearDown() override
    {
        if (application.state() != QProcess::NotRunning) {
            application.kill();
            application.waitForFinished(5000);
        }
        service.stop();
    }

    // Starts the application typing `count` messages; with `killAtStored`, it is killed when the
    // service stores the friend's message of that number (counted over the whole test).
    void startApplication(int count, int killAtStored = 0)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const auto folder = [this](const char *name) {
            return home.filePath(QString::fromLatin1(name));
        };
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"KOLVO_DOCUMENTS_DIR"_s, folder("documents"));
        environment.insert(u"KOLVO_DATA_DIR"_s, folder("data"));
        environment.insert(u"XDG_CONFIG_HOME"_s, folder("config"));
        environment.insert(u"XDG_CACHE_HOME"_s, folder("cache"));
        environment.insert(u"XDG_DATA_HOME"_s, folder("share"));
        environment.insert(u"XDG_RUNTIME_DIR"_s, folder("runtime"));
        environment.insert(u"KOLVO_PRODUCTION_SERVER"_s, u"127.0.0.1:%1"_s.arg(service.port()));
        environment.insert(u"KOLVO_PUSH_SERVER"_s, u"127.0.0.1:%1"_s.arg(service.push().port()));
        environment.insert(u"KOLVO_CA_CERTIFICATES"_s, authority.certificateFile());
        application.setProcessEnvironment(environment);
        application.setProcessChannelMode(QProcess::SeparateChannels);
        killAt = killAtStored;
        application.start(QStringLiteral(KOLVO_SEND_BURST),
                          {u"--number"_s, kMe, u"--auth-token"_s, kMyToken, u"--to"_s, kFriend,
                           u"--count"_s, QString::number(count)});
        ASSERT_TRUE(application.waitForStarted(10000));
        if (killAtStored > 0)
            killPid = application.processId();
    }

    // Waits for the application to end; answers whether it was killed.
    bool waitForEnd()
    {
        QDeadlineTimer deadline(45000);
        while (application.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        EXPECT_EQ(application.state(), QProcess::NotRunning) << "the application did not end";
        log += QString::fromUtf8(application.readAllStandardOutput());
        log += QString::fromUtf8(application.readAllStandardError());
        return application.exitStatus() == QProcess::CrashExit;
    }

    QString databasePath() const { return home.filePath(u"documents/Ombrel.sqlite"_s); }

    // What the friend's box holds, text by text.
    std::map<QString, int> receivedByFriend() const
    {
        std::map<QString, int> counts;
        for (const LocalService::StoredMessage &message : service.messages()) {
            if (message.source == kMe && message.destination == kFriend)
                ++counts[message.text];
        }
        return counts;
    }

    QTemporaryDir home;
    TrustedAuthority authority;
    LocalService service;
    QProcess application;
    QString log;
    std::atomic<int> storedForFriend{0};
    std::atomic<int> killAt{0};
    std::atomic<qint64> killPid{0};
    std::atomic<int> kills{0};
};

TEST_F(CrashResendEndToEndTest, MessagesInFlightAtAKillArriveOnceAfterTheRestart)
{
    constexpr int kTyped = 30;

    // First run: killed while the burst goes out, at the sixth message the service stores.
    ASSERT_NO_FATAL_FAILURE(startApplication(kTyped, 6));
    ASSERT_TRUE(waitForEnd()) << log.toStdString();
    ASSERT_EQ(kills.load(), 1) << log.toStdString();
    const auto afterFirstKill = crashTestOutgoing(databasePath());
    ASSERT_GE(afterFirstKill.size(), 6u) << log.toStdString();
    // Messages whose answers never came (the one the kill cut off, and any sent alongside it)
    // are stored at the service and still unsent here: the restart sends them again.
    const std::map<QString, int> reachedBeforeRestart = receivedByFriend();
    int inFlight = 0;
    for (const auto &[text, status] : afterFirstKill)
        inFlight += status == 3 && reachedBeforeRestart.count(text) == 1;
    EXPECT_GE(inFlight, 1);

    // Second run: sends what was left and is killed again two messages later.
    const int storedBefore = storedForFriend.load();
    const bool secondKill = int(afterFirstKill.size()) - storedBefore >= 3;
    ASSERT_NO_FATAL_FAILURE(startApplication(0, secondKill ? storedBefore + 2 : 0));
    EXPECT_EQ(waitForEnd(), secondKill) << log.toStdString();

    // Third run: nothing stops it; it ends once nothing is left unsent.
    ASSERT_NO_FATAL_FAILURE(startApplication(0));
    EXPECT_FALSE(waitForEnd()) << log.toStdString();
    EXPECT_EQ(application.exitCode(), 0) << log.toStdString();

    // Every message saved before the first kill reached the friend exactly once, and nothing else
    // did. Each saved one is sent.
    const auto saved = crashTestOutgoing(databasePath());
    ASSERT_EQ(saved.size(), afterFirstKill.size());
    const std::map<QString, int> received = receivedByFriend();
    for (const auto &[text, status] : saved) {
        const auto found = received.find(text);
        EXPECT_TRUE(found != received.end() && found->second == 1)
            << text.toStdString() << " reached the friend "
            << (found == received.end() ? 0 : found->second) << " times";
        EXPECT_NE(status, 3) << text.toStdString();
    }
    EXPECT_EQ(received.size(), saved.size());
    EXPECT_EQ(storedForFriend.load(), int(saved.size()));
}
