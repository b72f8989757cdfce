#include "tests/app/LocalLaunchFixture.h"
#include "tests/app/TcpRelay.h"
#include "tests/support/SignalRecorder.h"

#include <gtest/gtest.h>

#include <memory>

// The real launch against the local service with a relay in front of its push endpoint, so that
// the test can take the push connection down as a network outage would while the service and
// the application keep running.
class PushOutageEndToEndTest : public LocalLaunchFixture
{
protected:
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        markLaunchedBefore();
        addMeAndFriend();
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"outage-test-device"_s, kMe, kMyToken));
        ASSERT_TRUE(relay);
    }

    QUrl pushEndpoint(const QUrl &servicePushUrl) const override
    {
        relay = std::make_unique<TcpRelay>(quint16(servicePushUrl.port()));
        if (!relay->listen())
            return servicePushUrl;
        QUrl url = servicePushUrl;
        url.setPort(relay->port());
        return url;
    }

    void resetSharedState() override { relay.reset(); }

    mutable std::unique_ptr<TcpRelay> relay;
};

TEST_F(PushOutageEndToEndTest, MessagesSentWhileThePushConnectionWasDownAreFetchedWhenItReturns)
{
    ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    delegate->applicationDidBecomeActive();
    ASSERT_TRUE(waitUntil([&] { return !delegate->justWokeUp(); }));
    ASSERT_TRUE(push->isConnected());
    const int connectionsBefore = relay->connectionsMade();
    SignalRecorder pushed(push.get(), &WebSocketPushService::notificationReceived);

    // The push connection goes down and stays down for a few reconnection attempts; two
    // messages arrive at the service meanwhile, and no push can reach the device.
    relay->cut();
    ASSERT_TRUE(waitUntil([&] { return !push->isConnected(); }));
    EXPECT_TRUE(sendFromFriend(u"First while you were away"_s).contains("delivered"));
    EXPECT_TRUE(sendFromFriend(u"Second while you were away"_s).contains("delivered"));
    ASSERT_TRUE(waitUntil([&] { return push->pendingReconnectDelay() >= 2.0; }));
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
    EXPECT_EQ(countRows(u"messages"_s), 0);

    // The connection comes back: the channel registers again with the same token, and the
    // application fetches both messages with no push to prompt it.
    ASSERT_TRUE(relay->listen());
    ASSERT_TRUE(waitUntil([&] { return relay->connectionsMade() > connectionsBefore; }, 15000));
    ASSERT_TRUE(waitUntil([&] { return countRows(u"messages"_s) == 2; }, 15000))
        << "messages stored: " << countRows(u"messages"_s);
    EXPECT_TRUE(push->isConnected());
    EXPECT_TRUE(pushed.isEmpty());
    EXPECT_EQ(rows(u"SELECT m.text, t.unread_message_count FROM messages m JOIN threads t ON "
                   "t.thread_id = m.thread_id ORDER BY m.text"_s),
              (QList<QStringList>{{u"First while you were away"_s, u"2"_s},
                                  {u"Second while you were away"_s, u"2"_s}}));
}
