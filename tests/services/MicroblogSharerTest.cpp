/*
 * Shares text through the MicroblogSharer singleton and compares three results: the outcome handed
 * to the callback, the requests a local FakeService received, and the started and finished
 * notifications. The singleton and the default notification center outlive each test, so the
 * fixture resets the one and takes its observers off the other. The share helper turns the
 * callback into a value that the tests can check.
 */
#include "platform/services/MicroblogSharer.h"
#include "OutsideTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TempEnvironment.h"
#include "tools/fakeservice/FakeService.h"

#include <optional>

using namespace Qt::StringLiterals;
using outside_test::Endpoint;

class MicroblogSharerTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        MicroblogSharer::resetForTesting();
        NotificationCenter &center = NotificationCenter::defaultCenter();
        center.addObserver(this, MicroblogSharer::kActivityStartedNotification,
                           [this](const Notification &) { activity << u"started"_s; });
        center.addObserver(this, MicroblogSharer::kActivityFinishedNotification,
                           [this](const Notification &) { activity << u"finished"_s; });
    }
    void TearDown() override
    {
        // The observers capture this fixture, so they must be gone before it is destroyed. The
        // sharer is then reset while the service still runs.
        NotificationCenter::defaultCenter().removeObserver(this);
        MicroblogSharer::resetForTesting();
        service.stop();
        TempEnvironment::TearDown();
    }

    // Shares `text` and waits for the outcome.
    std::optional<EndpointOutcome> share(const QString &text)
    {
        std::optional<EndpointOutcome> outcome;
        QObject context;
        // True even for an endpoint that may not be used: that refusal arrives as an outcome.
        // False is what a second post gets while one is in flight.
        EXPECT_TRUE(MicroblogSharer::sharedInstance().shareText(
            text, &context, [&](const EndpointOutcome &result) { outcome = result; }));
        waitUntil([&] { return outcome.has_value(); }, 10000);
        // Empty if no answer came within ten seconds, so callers check it before reading the
        // result.
        return outcome;
    }

    FakeService service;
    QStringList activity;
};

TEST_F(MicroblogSharerTest, PostsTheTextAndSaysHowItWent)
{
    ASSERT_TRUE(service.start());
    struct Case
    {
        const char *name;
        Endpoint endpoint;
        EndpointOutcome::Result result;
    };
    for (const Case &c :
         {Case{"accepted", Endpoint::Accepts, EndpointOutcome::Result::Succeeded},
          Case{"refused by the server", Endpoint::Fails, EndpointOutcome::Result::Failed}}) {
        SCOPED_TRACE(c.name);
        service.reset();
        activity.clear();
        service.setReply(u"/post"_s, outside_test::replyFor(c.endpoint));
        MicroblogSharer::sharedInstance().configure(service.urlForPath(u"/post"_s));
        // An unescaped & would end the form field and % would start an escape, so the text arrives
        // whole only if it was encoded.
        const auto outcome = share(u"Text me & more: 100% <b>free</b>"_s);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->result, c.result);
        const auto requests = service.requestsForPath(u"/post"_s);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests.first().fields.value(u"status"_s),
                  u"Text me & more: 100% <b>free</b>"_s);
        EXPECT_EQ(activity, (QStringList{u"started"_s, u"finished"_s}));
        EXPECT_EQ(MicroblogSharer::sharedInstance().lastOutcome()->result, c.result);
    }
}

TEST_F(MicroblogSharerTest, EndpointsThatMayNotBeUsedAreRefusedWithoutAConnection)
{
    // No service is started here. The ftp entry shows that a loopback address doesn't help with
    // another scheme.
    for (const QString &endpoint :
         {QString(), u"http://example.com/post"_s, u"ftp://127.0.0.1/post"_s, u"not a url"_s}) {
        SCOPED_TRACE(endpoint.toStdString());
        activity.clear();
        MicroblogSharer::sharedInstance().configure(endpoint);
        const auto outcome = share(u"hello"_s);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->result, EndpointOutcome::Result::Refused);
        // The activity still ends, so that nothing stays blocked.
        EXPECT_EQ(activity, (QStringList{u"started"_s, u"finished"_s}));
    }
}

TEST_F(MicroblogSharerTest, OnePostAtATime)
{
    ASSERT_TRUE(service.start());
    // The reply is held back for 20 seconds, which keeps the first post in flight while the second
    // is tried.
    service.setReply(u"/post"_s, outside_test::replyFor(Endpoint::Stalls));
    MicroblogSharer &sharer = MicroblogSharer::sharedInstance();
    sharer.configure(service.urlForPath(u"/post"_s));
    QObject context;
    int answers = 0;
    ASSERT_TRUE(
        sharer.shareText(u"first"_s, &context, [&](const EndpointOutcome &) { ++answers; }));
    EXPECT_TRUE(sharer.isSharing());
    EXPECT_FALSE(
        sharer.shareText(u"second"_s, &context, [&](const EndpointOutcome &) { ++answers; }));
    // Waits until the post has reached the service, so that the reset below hits a request under
    // way.
    ASSERT_TRUE(waitUntil([&] { return service.requestCount() == 1; }));
    // Forgetting the post in flight answers no one.
    MicroblogSharer::resetForTesting();
    // The condition is never true, so this waits the full 100 ms and gives a late callback time to
    // show up.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(answers, 0);
}
