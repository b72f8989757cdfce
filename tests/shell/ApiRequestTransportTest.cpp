/*
 * Runs ApiRequest against the local service under a pinned clock, with a connection closed before
 * the reply, and with a reply over the size limit. Each test prepares the service and the request
 * before executeAndWait, then compares the delegate's calls with what was stored in Settings. The
 * current clock is shared by the whole process, so the fixture puts it back after each test.
 */
#include "ApiServiceFixture.h"

#include "platform/foundation/ManualClock.h"
#include "platform/net/XMLResponse.h"

namespace {

const QString kApiRequestTransportMethod = QStringLiteral("get_messages");

class ApiRequestTransportTest : public ApiServiceFixture
{
protected:
    // Runs even when a failed ASSERT has left the test early, so a pinned clock does not reach the
    // next test. The clock is reset first, so the base class cleans up under the normal one.
    void TearDown() override
    {
        Clock::resetCurrent();
        ApiServiceFixture::TearDown();
    }
};

// The delta is taken against the application's clock, so that a pinned clock gives it exactly.
TEST_F(ApiRequestTransportTest, TheServerClockIsComparedWithTheApplicationClock)
{
    auto clock = std::make_shared<ManualClock>();
    Clock::setCurrent(clock);
    struct Case
    {
        const char *name;
        qint64 serverAheadMs;
        double expected;
    };
    // A server 90500 ms ahead must come back as exactly 90.5, so the timestamp in the reply has to
    // keep its milliseconds. Three hours behind gives -10800.
    const Case cases[] = {
        {"server ahead", 90500, 90.5},
        {"server behind", -3 * 3600 * 1000, -3 * 3600.0},
        {"same time", 0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime serverTime = clock->now().addMSecs(c.serverAheadMs);
        replyWithBody(kApiRequestTransportMethod,
                      "<response><server_time>" +
                          KolvoAdditions::kolvoTimestampString(serverTime).toUtf8() +
                          "</server_time></response>");
        // No case expects 42, so the 0 for equal clocks must have been written by the reply and
        // not left over.
        Settings::sharedInstance().setDeltaServerTimeClientTime(42.0);
        RecordingApiDelegate delegate;
        ApiRequest request(kApiRequestTransportMethod, &delegate);
        ASSERT_TRUE(executeAndWait(request, delegate));
        ASSERT_EQ(delegate.calls.last(), "finish");
        EXPECT_DOUBLE_EQ(Settings::sharedInstance().deltaServerTimeClientTime(), c.expected);
    }
}

// The server reads the request and closes the connection: the request is not sent again, and
// it ends on the failure path with the failure recorded.
TEST_F(ApiRequestTransportTest, AConnectionClosedBeforeTheReplyFailsWithoutASecondSending)
{
    FakeService::Reply closing;
    closing.closeWithoutAnswer = true;
    service.setReply(pathOf(kApiRequestTransportMethod), closing);
    RecordingApiDelegate delegate;
    ApiRequest request(kApiRequestTransportMethod, &delegate);
    request.parameters().insert(QStringLiteral("message"), QStringLiteral("sent once"));
    ASSERT_TRUE(executeAndWait(request, delegate));
    // A second sending would have come before the failure; leave room for a late one anyway.
    waitUntil([] { return false; }, 300);

    EXPECT_EQ(delegate.calls, (QStringList{"start", "fail"}));
    ASSERT_EQ(service.requestCount(), 1);
    // The service had read the whole message before it closed the connection, so sending it again
    // could deliver the same message twice.
    EXPECT_EQ(service.requests().constFirst().fields.value(QStringLiteral("message")),
              QStringLiteral("sent once"));
    ASSERT_TRUE(delegate.failure.has_value());
    EXPECT_EQ(delegate.failure->code, NetworkError::NetworkConnectionLost);
    EXPECT_EQ(Settings::sharedInstance().lastQZError(),
              "error: get_messages " + delegate.failure->localizedDescription);
    drainEvents();
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

TEST_F(ApiRequestTransportTest, AReplyOverTheSizeLimitFailsWithAClearError)
{
    // The padding passes 4096 bytes, four times the limit set below, and server_build comes after
    // it.
    QByteArray body = "<response>";
    while (body.size() < 4096)
        body += "<message><text>padding</text></message>";
    body += "<server_build>7000</server_build></response>";
    replyWithBody(kApiRequestTransportMethod, body);
    Settings::sharedInstance().setServerBuild("previous");

    RecordingApiDelegate delegate;
    ApiRequest request(kApiRequestTransportMethod, &delegate);
    EXPECT_EQ(request.maximumResponseBytes(), URLRequest::kDefaultMaximumResponseBytes);
    // The limit belongs to this one request and is set before it is executed; the check above
    // shows the default it replaces.
    request.setMaximumResponseBytes(1024);
    ASSERT_TRUE(executeAndWait(request, delegate));

    EXPECT_EQ(delegate.calls, (QStringList{"start", "fail"}));
    ASSERT_TRUE(delegate.failure.has_value());
    EXPECT_EQ(delegate.failure->code, NetworkError::DataLengthExceedsMaximum);
    EXPECT_TRUE(delegate.failure->localizedDescription.contains(QLatin1String("larger")));
    EXPECT_EQ(Settings::sharedInstance().lastQZError(),
              "error: get_messages " + delegate.failure->localizedDescription);
    // Nothing of the reply was read.
    EXPECT_TRUE(request.xmlResponse()->rootObject().isEmpty());
    // Together with the empty tree this shows that an oversized reply is dropped whole, without
    // using the part that arrived within the limit.
    EXPECT_EQ(Settings::sharedInstance().serverBuild(), QStringLiteral("previous"));
}

} // namespace
