#include "platform/ui/app/SingleInstance.h"
#include "tests/support/TempEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringList>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Role = SingleInstance::Role;

std::atomic<int> droppedWarnings{0};

void countDrops(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(u"SingleInstance: dropped"_s))
        ++droppedWarnings;
}

// The links an instance emits, in order.
struct LinkRecorder
{
    explicit LinkRecorder(SingleInstance &instance)
        : connection(QObject::connect(&instance, &SingleInstance::linkReceived,
                                      [this](const QString &link) { links << link; }))
    {}
    ~LinkRecorder() { QObject::disconnect(connection); }
    QMetaObject::Connection connection;
    QStringList links;
};

class SingleInstanceTest : public TempEnvironment
{
protected:
    // A name of this test's own, so tests never meet the user's running application.
    QString serverName() const { return tempPath(u"links.sock"_s); }

    // Writes `bytes` to the running instance the way a careless or hostile peer would: raw,
    // without the checks of a second start.
    void writeRaw(const QByteArray &bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(bytes);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) {
        }
        socket.disconnectFromServer();
    }

    // Hands a marker link over and waits for it; answers the other links received by then.
    // Only for connections that carried no bytes, whose order against the marker cannot matter.
    QStringList linksBesidesMarker(LinkRecorder &spy)
    {
        const QString marker = u"kolvo://marker"_s;
        SingleInstance later(serverName());
        EXPECT_EQ(later.start(marker), Role::HandedOver);
        EXPECT_TRUE(waitUntil([&] { return spy.links.contains(marker); }));
        QStringList links = spy.links;
        links.removeAll(marker);
        return links;
    }
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsLinkToTheRunningInstance)
{
    SingleInstance running(serverName());
    ASSERT_EQ(running.start(u"kolvo://settings"_s), Role::Running);
    ASSERT_TRUE(running.isListening());
    LinkRecorder spy(running);

    const QStringList links = {
        u"kolvo://chatservices"_s,
        u"KOLVO://Store?name=caf\u00e9&x=%20"_s,
        u"kolvo://tellafriend/\u4e2d\u6587"_s,
        // Exactly at the cap.
        u"kolvo://"_s + QString(SingleInstance::kMaximumLinkBytes - 8, u'a'),
    };
    for (qsizetype i = 0; i < links.size(); ++i) {
        SingleInstance second(serverName());
        EXPECT_EQ(second.start(links[i]), Role::HandedOver);
        EXPECT_FALSE(second.isListening());
        ASSERT_TRUE(waitUntil([&] { return spy.links.size() == i + 1; }));
        EXPECT_EQ(spy.links.last(), links[i]);
    }
}

TEST_F(SingleInstanceTest, ASecondStartWithoutALinkHandsOverNothingButAsksToBeSeen)
{
    SingleInstance running(serverName());
    ASSERT_EQ(running.start(), Role::Running);
    LinkRecorder spy(running);
    int activations = 0;
    QObject::connect(&running, &SingleInstance::activationRequested,
                     [&activations] { ++activations; });

    SingleInstance second(serverName());
    EXPECT_EQ(second.start(), Role::HandedOver);
    ASSERT_TRUE(waitUntil([&] { return activations == 1; }));
    EXPECT_TRUE(linksBesidesMarker(spy).isEmpty());
    // The marker's start asked too; a start with a link is seen as well.
    EXPECT_EQ(activations, 2);
}

TEST_F(SingleInstanceTest, DroppedConnectionsAskForNothing)
{
    SingleInstance running(serverName());
    ASSERT_EQ(running.start(), Role::Running);
    int activations = 0;
    QObject::connect(&running, &SingleInstance::activationRequested,
                     [&activations] { ++activations; });
    LinkRecorder spy(running);
    droppedWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countDrops);
    writeRaw(QByteArray("kolvo://settings\xff"));
    const bool dropped = waitUntil([&] { return droppedWarnings == 1; });
    qInstallMessageHandler(previous);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(activations, 0);
}

TEST_F(SingleInstanceTest, DropsLinksOverTheCapNotUtf8OrWithControlCharacters)
{
    SingleInstance running(serverName());
    ASSERT_EQ(running.start(), Role::Running);
    LinkRecorder spy(running);

    const QList<QByteArray> dropped = {
        QByteArray("kolvo://") + QByteArray(SingleInstance::kMaximumLinkBytes, 'a'),
        QByteArray(64 * 1024, 'b'),
        QByteArray("kolvo://settings\xff"),
        QByteArray("kolvo://\xc0\xaf"),      // an overlong "/"
        QByteArray("kolvo://store\xe2\x82"), // cut inside a character
        QByteArray("kolvo://\xed\xa0\x80"),  // a lone surrogate
        QByteArray("kolvo://settings\nkolvo://store"),
        QByteArray("kolvo://settings\0store", 22),
        QByteArray("kolvo://settings\x7fstore"),
        QByteArray("kolvo://settings\xc2\x85store"), // NEXT LINE, a C1 control character
        QByteArray("kolvo://settings\xc2\x80"),
        QByteArray("kolvo://settings\xc2\x9f"),
    };
    droppedWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countDrops);
    for (const QByteArray &bytes : dropped)
        writeRaw(bytes);
    const bool allDropped = waitUntil([&] { return droppedWarnings == int(dropped.size()); });
    qInstallMessageHandler(previous);
    EXPECT_TRUE(allDropped) << droppedWarnings.load();
    EXPECT_TRUE(spy.links.isEmpty());

    // A sound link after them still arrives.
    writeRaw(QByteArray("kolvo://settings"));
    ASSERT_TRUE(waitUntil([&] { return !spy.links.isEmpty(); }));
    EXPECT_EQ(spy.links.size(), 1);
    EXPECT_EQ(spy.links.first(), u"kolvo://settings"_s);
}

TEST_F(SingleInstanceTest, ALinkOverTheCapIsNotSentByASecondStart)
{
    SingleInstance running(serverName());
    ASSERT_EQ(running.start(), Role::Running);
    LinkRecorder spy(running);

    SingleInstance second(serverName());
    EXPECT_EQ(second.start(u"kolvo://"_s + QString(SingleInstance::kMaximumLinkBytes, u'x')),
              Role::HandedOver);
    EXPECT_TRUE(linksBesidesMarker(spy).isEmpty());
}

TEST_F(SingleInstanceTest, TakesOverTheSocketOfACrashedInstance)
{
    // What a crashed instance leaves: a bound socket file that nobody listens on.
    const QByteArray path = QFile::encodeName(serverName());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(serverName()));

    SingleInstance running(serverName());
    ASSERT_EQ(running.start(u"kolvo://settings"_s), Role::Running);
    LinkRecorder spy(running);

    SingleInstance second(serverName());
    EXPECT_EQ(second.start(u"kolvo://store"_s), Role::HandedOver);
    ASSERT_TRUE(waitUntil([&] { return !spy.links.isEmpty(); }));
    EXPECT_EQ(spy.links.first(), u"kolvo://store"_s);
}

TEST_F(SingleInstanceTest, TheNextStartRunsOnceTheRunningInstanceHasGone)
{
    {
        SingleInstance first(serverName());
        ASSERT_EQ(first.start(), Role::Running);
    }
    EXPECT_FALSE(QFileInfo::exists(serverName()));

    SingleInstance next(serverName());
    EXPECT_EQ(next.start(u"kolvo://settings"_s), Role::Running);
    EXPECT_TRUE(next.isListening());
}

TEST_F(SingleInstanceTest, SocketIsTheUsersOwn)
{
    SingleInstance running(serverName());
    ASSERT_EQ(running.start(), Role::Running);
    const QFileInfo info(serverName());
    ASSERT_TRUE(info.exists());
    EXPECT_FALSE(info.permissions().testAnyFlags(QFile::ReadGroup | QFile::WriteGroup |
                                                 QFile::ReadOther | QFile::WriteOther));
}

// Without a runtime folder of the user's own (XDG_RUNTIME_DIR unset and the fallback runtime
// folder open to others), the socket goes to a folder that the user owns with mode 0700, never to
// the shared temporary folder; when no such folder can be had, the start runs without the
// hand-over rather than listen or connect where others can.
TEST_F(SingleInstanceTest, TheSocketNeverLiesInAFolderOthersCanEnter)
{
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    const QString shared = tempPath(u"shared-tmp"_s);
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(shared));
    const auto restore = qScopeGuard([&] {
        if (savedTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
        if (savedRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
    });
    // The runtime folder that the toolkit falls back on, opened to everyone.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    ASSERT_TRUE(runtime.startsWith(shared)) << runtime.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0777), 0);
    ASSERT_TRUE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty());

    const QString ownFolder = QDir(shared).filePath(u"kolvo-%1"_s.arg(::geteuid()));
    const QString name = SingleInstance::defaultServerName();
    EXPECT_EQ(name, QDir(ownFolder).filePath(u"kolvo-links"_s));
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(ownFolder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    {
        SingleInstance running(name);
        ASSERT_EQ(running.start(), Role::Running);
        LinkRecorder spy(running);
        SingleInstance second(SingleInstance::defaultServerName());
        EXPECT_EQ(second.start(u"kolvo://store"_s), Role::HandedOver);
        ASSERT_TRUE(waitUntil([&] { return !spy.links.isEmpty(); }));
        EXPECT_EQ(spy.links.first(), u"kolvo://store"_s);
    }

    // A folder of that name that others may enter, or that is a link, or that belongs to someone
    // else is not used.
    struct Case
    {
        const char *name;
        std::function<bool()> spoil;
    };
    const QByteArray own = QFile::encodeName(ownFolder);
    const QList<Case> cases = {
        {"open to others",
         [&] {
             return ::chmod(own.constData(), 0755) == 0;
         }},
        {"a link to a private folder",
         [&] {
             const QByteArray target = QFile::encodeName(tempPath(u"elsewhere"_s));
             return ::rmdir(own.constData()) == 0 && ::mkdir(target.constData(), 0700) == 0 &&
                    ::symlink(target.constData(), own.constData()) == 0;
         }},
        {"someone else's",
         [&] {
             // Only the superuser can give a folder away; another user meets the other cases.
             return ::geteuid() == 0 && ::chown(own.constData(), 65534, 65534) == 0;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(own.constData());
        ::rmdir(own.constData());
        ASSERT_EQ(::mkdir(own.constData(), 0700), 0);
        if (!c.spoil()) {
            EXPECT_STREQ(c.name, "someone else's");
            continue;
        }
        EXPECT_TRUE(SingleInstance::defaultServerName().isEmpty());
        SingleInstance alone(SingleInstance::defaultServerName());
        EXPECT_EQ(alone.start(u"kolvo://settings"_s), Role::Alone);
        EXPECT_FALSE(alone.isListening());
        EXPECT_FALSE(QFileInfo::exists(QDir(shared).filePath(u"kolvo-links"_s)));
        EXPECT_FALSE(QFileInfo::exists(QDir(ownFolder).filePath(u"kolvo-links"_s)));
    }
}

TEST_F(SingleInstanceTest, DefaultNameLiesInTheUsersRuntimeFolder)
{
    const QString name = SingleInstance::defaultServerName();
    EXPECT_TRUE(name.endsWith(u"/kolvo-links"_s)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(name).isAbsolute());
}

} // namespace
