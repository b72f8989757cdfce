/*
 * Drives FileAnalyticsClient against a local FakeService and a real events file in a temporary
 * folder, and checks both ends: what the service received and what stays on disk. A test tags
 * events through a client from makeClient, calls upload, then compares uploadedEvents with the
 * expected texts and looks at the file. The fixture's path and service outlive each client, so a
 * second makeClient call acts as a restart over the same file.
 */
#include "platform/services/FileAnalyticsClient.h"
#include "tests/support/TempEnvironment.h"
#include "tools/fakeservice/FakeService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kKey = u"KEY-not-for-logs-1234"_s;

QStringList messages;
// Qt may call a message handler from any thread, so each access to messages holds this lock. Don't
// log while holding it: captureMessage would wait for the same mutex.
std::mutex messagesMutex;

FakeService::Reply reply(int status, const QByteArray &body = "ok")
{
    FakeService::Reply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "text/plain";
    return reply;
}

// Returns the nine permission bits, or -1 when stat fails, so a missing file can't equal an
// expected mode such as 0600.
int fileMode(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard lock(messagesMutex);
    messages << message;
}

class FileAnalyticsClientTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        ASSERT_TRUE(service.start());
        service.setReply(u"/events"_s, reply(200, "ok"));
        path = QDir(dataPath()).filePath(u"events.jsonl"_s);
    }

    // Starts the session as well, because a client without one records nothing; the test that
    // needs that state builds its client directly.
    std::unique_ptr<FileAnalyticsClient> makeClient()
    {
        auto client = std::make_unique<FileAnalyticsClient>(path, service.urlForPath(u"/events"_s));
        client->startSession(kKey);
        return client;
    }

    // The events of each upload the service received, as (event, attributes) texts.
    QList<QStringList> uploadedEvents() const
    {
        // One inner list per request, refused uploads included. An events field that isn't a JSON
        // array gives an empty list, not an error.
        QList<QStringList> uploads;
        for (const auto &request : service.requestsForPath(u"/events"_s)) {
            QStringList events;
            const auto array =
                QJsonDocument::fromJson(request.fields.value(u"events"_s).toUtf8()).array();
            for (const auto &value : array) {
                const QJsonObject event = value.toObject();
                QString text = event.value(u"event"_s).toString();
                const QJsonObject attributes = event.value(u"attributes"_s).toObject();
                // QJsonObject iterates in key order, so the text is the same on each run: event
                // Settings with attribute Clicked set to Sounds becomes "Settings Clicked=Sounds".
                for (auto it = attributes.begin(); it != attributes.end(); ++it)
                    text += u" %1=%2"_s.arg(it.key(), it.value().toString());
                events << text;
            }
            uploads << events;
        }
        return uploads;
    }

    QByteArray fileContents() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    FakeService service;
    QString path;
};

TEST_F(FileAnalyticsClientTest, UploadSendsKeyAndEventsAndEmptiesTheFileOnceAccepted)
{
    auto client = makeClient();
    client->tagEvent(u"Online Buddies"_s);
    client->tagEvent(u"Settings"_s, {{u"Clicked"_s, u"Sounds"_s}});

    // Checked before the upload, since an accepted upload removes the file.
    EXPECT_EQ(fileMode(path), 0600);

    EXPECT_TRUE(client->upload());
    const auto requests = service.requestsForPath(u"/events"_s);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, u"POST"_s);
    EXPECT_EQ(requests[0].fields.value(u"app_key"_s), kKey);
    EXPECT_EQ(uploadedEvents(),
              (QList<QStringList>{{u"Online Buddies"_s, u"Settings Clicked=Sounds"_s}}));
    EXPECT_FALSE(QFile::exists(path));

    // Nothing left: a second upload sends nothing.
    EXPECT_TRUE(client->upload());
    EXPECT_EQ(service.requestsForPath(u"/events"_s).size(), 1);
}

TEST_F(FileAnalyticsClientTest, EventsSurviveARestartAndANewSessionUploadsThem)
{
    // The temporary client is destroyed at the end of this statement, so its event can reach the
    // next client only through the file.
    makeClient()->tagEvent(u"Chat Services"_s);
    // A file whose rights were widened meanwhile is narrowed again by the next event.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    auto client = makeClient();
    client->tagEvent(u"Vicina Message"_s);
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_TRUE(client->upload());
    EXPECT_EQ(uploadedEvents(), (QList<QStringList>{{u"Chat Services"_s, u"Vicina Message"_s}}));
}

TEST_F(FileAnalyticsClientTest, NothingIsRecordedOrSentBeforeTheSessionStarts)
{
    FileAnalyticsClient client(path, service.urlForPath(u"/events"_s));
    client.tagEvent(u"Online Buddies"_s);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(client.upload());
    EXPECT_EQ(service.requestCount(), 0);
}

TEST_F(FileAnalyticsClientTest, RefusedUploadKeepsTheEventsAndLogsNoKey)
{
    struct Case
    {
        const char *name;
        FakeService::Reply reply;
    };
    FakeService::Reply closed;
    closed.closeWithoutAnswer = true;
    const QList<Case> cases = {
        {"server error", reply(500, "down")},
        {"not found", reply(404, "")},
        {"connection closed", closed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path and one service, so both start empty; otherwise the request
        // count of 1 below would include earlier cases.
        QFile::remove(path);
        service.reset();
        service.setReply(u"/events"_s, c.reply);
        auto client = makeClient();
        client->tagEvent(u"Vicina"_s, {{u"Clicked"_s, u"Compose"_s}});
        const QByteArray before = fileContents();

        {
            // The lock ends with this block: held during upload, it would block captureMessage for
            // good.
            std::lock_guard lock(messagesMutex);
            messages.clear();
        }
        const auto previous = qInstallMessageHandler(captureMessage);
        EXPECT_FALSE(client->upload());
        qInstallMessageHandler(previous);
        EXPECT_EQ(service.requestsForPath(u"/events"_s).size(), 1);
        EXPECT_EQ(fileContents(), before);
        {
            std::lock_guard lock(messagesMutex);
            // Without a logged line, the check for the key would pass without showing anything.
            EXPECT_FALSE(messages.isEmpty());
            EXPECT_FALSE(messages.join(u'\n').contains(kKey));
        }

        // Accepted later: sent once, then gone.
        service.setReply(u"/events"_s, reply(200, "ok"));
        EXPECT_TRUE(client->upload());
        // The service also lists the refused attempt, so only the last entry is the accepted one.
        EXPECT_EQ(uploadedEvents().last(), QStringList{u"Vicina Clicked=Compose"_s});
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(FileAnalyticsClientTest, EventsTaggedDuringTheUploadStayForTheNextOne)
{
    auto client = makeClient();
    client->tagEvent(u"Online Buddies"_s);
    // The service tags while it handles the upload, i.e. after the client read the file.
    service.setValidator([&client](const FakeService::Request &request) {
        // Only the first upload holds "Buddies", so the second one, with just "Bubble Mobile Ad",
        // doesn't tag another event and can empty the file.
        if (request.path == u"/events"_s &&
            request.fields.value(u"events"_s).contains(u"Buddies"_s))
            client->tagEvent(u"Bubble Mobile Ad"_s);
        return std::optional<FakeService::Reply>();
    });

    // False although the first event was delivered and isn't sent again: the one tagged meanwhile
    // is still waiting.
    EXPECT_FALSE(client->upload());
    // The validator refers to the local client, which dies before the fixture's service does.
    service.setValidator({});
    EXPECT_TRUE(client->upload());
    EXPECT_EQ(uploadedEvents(),
              (QList<QStringList>{{u"Online Buddies"_s}, {u"Bubble Mobile Ad"_s}}));
}

TEST_F(FileAnalyticsClientTest, DamagedFileIsKeptAsideAndRecordingStartsAfresh)
{
    // One bad line condemns the whole file: in the first two cases the valid Settings line is set
    // aside with the rest. The third is valid JSON, but an array can't be an event.
    const QList<std::pair<const char *, QByteArray>> damages = {
        {"not json", "{\"event\":\"Settings\"}\ngarbage here\n"},
        {"torn last line", "{\"event\":\"Settings\"}\n{\"event\":\"Vic"},
        {"not an object", "[1,2]\n"},
    };
    for (const auto &[name, bytes] : damages) {
        SCOPED_TRACE(name);
        QDir data(dataPath());
        // Removes what the previous case left, so that the count of one below belongs to this
        // case.
        for (const QString &aside : data.entryList({u"events.jsonl.damaged-*"_s}))
            data.remove(aside);
        service.reset();
        service.setReply(u"/events"_s, reply(200, "ok"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }

        auto client = makeClient();
        client->tagEvent(u"Chat Services"_s);
        EXPECT_TRUE(client->upload());

        const QStringList aside = data.entryList({u"events.jsonl.damaged-*"_s});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(data.filePath(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);
        // The new file held only the new event, and the damaged bytes were never sent.
        EXPECT_EQ(uploadedEvents(), (QList<QStringList>{{u"Chat Services"_s}}));
    }
}

TEST_F(FileAnalyticsClientTest, FullFileDropsNewEventsButKeepsTheOldOnes)
{
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray line = "{\"event\":\"Settings\"}\n";
        // The line is 21 bytes long and the division rounds down, so at most 20 bytes stay free
        // under the limit, too few for an "Online Buddies" event.
        file.write(line.repeated(FileAnalyticsClient::kMaximumFileBytes / line.size()));
    }
    const qint64 size = QFileInfo(path).size();
    auto client = makeClient();
    client->tagEvent(u"Online Buddies"_s);
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_TRUE(client->upload());
    // The upload has emptied the file, so the same event that was dropped before is now recorded.
    client->tagEvent(u"Online Buddies"_s);
    EXPECT_TRUE(QFileInfo(path).size() > 0);
}

} // namespace
