#include "tests/app/LocalLaunchFixture.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QStringList>

namespace {

QMutex pushLogMutex;
QStringList pushLogLines;

void recordPushLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&pushLogMutex);
    pushLogLines << message;
}

QStringList pushLogSnapshot()
{
    QMutexLocker lock(&pushLogMutex);
    return pushLogLines;
}

} // namespace

// The real launch against the local service: what the log keeps of a pushed message.
class PushLogEndToEndTest : public LocalLaunchFixture
{
protected:
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        markLaunchedBefore();
        addMeAndFriend();
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"push-log-test-device"_s, kMe, kMyToken));
    }
};

// A pushed message is logged once (the payload the application acted on), and the log does not
// keep who sent it.
TEST_F(PushLogEndToEndTest, APushIsLoggedOnceWithoutTheSendersNumber)
{
    ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    delegate->applicationDidBecomeActive();
    ASSERT_TRUE(waitUntil([&] { return !delegate->justWokeUp(); }));
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
    ASSERT_TRUE(push->isConnected());

    pushLogLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordPushLog);
    const QByteArray reply = sendFromFriend(u"Logged once"_s);
    const bool stored = waitUntil([&] { return countRows(u"messages"_s) == 1; }, 15000);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(reply.contains("delivered")) << reply.constData();
    ASSERT_TRUE(stored);

    const QStringList lines = pushLogSnapshot();
    const QString serverId = rows(u"SELECT server_message_id FROM messages"_s).value(0).value(0);
    ASSERT_FALSE(serverId.isEmpty());
    // The lines about the push: its message id or its payload. (The local service runs in this
    // process and logs what it serves; its lines are not the application's.)
    QStringList payloadLines;
    for (const QString &line : lines) {
        if (line.contains(serverId) || line.contains(u"payload"_s, Qt::CaseInsensitive) ||
            line.contains(u"Notification data"_s))
            payloadLines << line;
    }
    EXPECT_EQ(payloadLines.size(), 1) << payloadLines.join(u'\n').toStdString();
    EXPECT_TRUE(payloadLines.value(0).startsWith(u"Notification data:"_s))
        << payloadLines.value(0).toStdString();
    EXPECT_TRUE(payloadLines.value(0).contains(u"new_message"_s))
        << payloadLines.value(0).toStdString();
    const QString bareNumber = kFriend.mid(1);
    for (const QString &line : payloadLines)
        EXPECT_FALSE(line.contains(bareNumber)) << line.toStdString();
}
