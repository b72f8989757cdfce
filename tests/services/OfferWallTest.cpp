/*
 * Connects the OfferWall singleton to a local FakeService and checks the outcome it keeps, the
 * requests that arrived and the log lines. A connect only starts the work: the outcome reads
 * Pending until finishedOutcome has waited for the end, while a refusal can be read at once. A
 * parameterised suite covers four endings of a request; the other tests cover refused ids, refused
 * endpoints and a connect that replaces another. The fixture resets the singleton before and after
 * each test, since its state outlives them.
 */
#include "platform/services/OfferWall.h"
#include "OutsideTestSupport.h"
#include "tests/support/TempEnvironment.h"
#include "tools/fakeservice/FakeService.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using outside_test::Endpoint;
using outside_test::LogCapture;
using Result = EndpointOutcome::Result;

namespace {

const QString kApplicationId = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
const QString kOfferWallPath = u"/offerwall/connect"_s;

class OfferWallTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        OfferWall::resetForTesting();
        ASSERT_TRUE(service.start());
    }

    void TearDown() override
    {
        OfferWall::resetForTesting();
        service.stop();
        TempEnvironment::TearDown();
    }

    OfferWall &wall() { return OfferWall::sharedInstance(); }

    EndpointOutcome finishedOutcome()
    {
        // A missing outcome and a Pending one both count as unfinished. If the wait runs out, the
        // test fails but goes on, with a default outcome where there is none.
        EXPECT_TRUE(waitUntil([this] {
            const auto outcome = wall().lastOutcome();
            return outcome && outcome->isFinished();
        }));
        return wall().lastOutcome().value_or(EndpointOutcome{});
    }

    FakeService service;
};

struct OfferWallOutcomeCase
{
    const char *name;
    Endpoint endpoint;
    Result result;
    // Stays 0 when no HTTP answer arrived, as for a timeout or an unreachable endpoint.
    int httpStatus;
    bool connected;
};

class OfferWallOutcomeTest : public OfferWallTest,
                             public ::testing::WithParamInterface<OfferWallOutcomeCase>
{
};

TEST_P(OfferWallOutcomeTest, ConnectSendsTheIdOnceAndKeepsItsOutcome)
{
    const OfferWallOutcomeCase &c = GetParam();
    // Taken while the service runs, because the NotListening case stops it before the URL is used.
    const QString url = service.urlForPath(kOfferWallPath);
    service.setReply(kOfferWallPath, outside_test::replyFor(c.endpoint));
    if (c.endpoint == Endpoint::NotListening)
        service.stop();
    wall().configure(url);
    // Far below the 20 second delay of the stalled reply, so that case ends as TimedOut.
    wall().setTimeoutInterval(400ms);

    LogCapture capture;
    wall().connect(kApplicationId);
    ASSERT_EQ(wall().lastOutcome()->result, Result::Pending);
    const EndpointOutcome outcome = finishedOutcome();

    EXPECT_EQ(outcome.result, c.result) << endpointResultName(outcome.result).toStdString();
    EXPECT_EQ(outcome.httpStatus, c.httpStatus);
    EXPECT_EQ(wall().connectedApplicationId(), c.connected ? kApplicationId : QString());
    // A failure is told in the log.
    EXPECT_EQ(capture.lines().join(u'\n').contains(u"OfferWall: connect"_s), !c.connected);
    if (c.endpoint == Endpoint::NotListening) {
        EXPECT_EQ(service.requestCount(), 0);
        return;
    }
    const auto requests = service.requestsForPath(kOfferWallPath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().method, u"POST"_s);
    // Comparing the whole list of values also catches an id sent twice.
    EXPECT_EQ(requests.first().fields.values(u"application_id"_s), QStringList{kApplicationId});
}

// The last argument names each test after its case, ending in /Accepted for example. GoogleTest
// allows only letters, digits and underscores there, so the names must have no spaces.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OfferWallOutcomeTest,
    ::testing::Values(
        OfferWallOutcomeCase{"Accepted", Endpoint::Accepts, Result::Succeeded, 200, true},
        OfferWallOutcomeCase{"ServerError", Endpoint::Fails, Result::Failed, 500, false},
        OfferWallOutcomeCase{"NoAnswer", Endpoint::Stalls, Result::TimedOut, 0, false},
        OfferWallOutcomeCase{"NothingListening", Endpoint::NotListening, Result::Unreachable, 0,
                             false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OfferWallTest, RefusesAndLogsApplicationIdsThatAreNotLowerCaseGuids)
{
    service.setReply(kOfferWallPath, outside_test::replyFor(Endpoint::Accepts));
    wall().configure(service.urlForPath(kOfferWallPath));
    // The entries are empty, in upper case, in braces, a digit short, a digit over, with x for a
    // dash, with g as a digit, and with a trailing newline. The last has the right 36 characters,
    // but its dashes are at the end, so checking length and characters isn't enough.
    const QStringList refused = {
        QString(),
        u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s,
        u"{0f8fad5b-d9cb-469f-a165-70867728950e}"_s,
        u"0f8fad5b-d9cb-469f-a165-70867728950"_s,
        u"0f8fad5b-d9cb-469f-a165-70867728950ea"_s,
        u"0f8fad5bxd9cb-469f-a165-70867728950e"_s,
        u"0f8fad5b-d9cb-469f-a165-70867728950g"_s,
        u"0f8fad5b-d9cb-469f-a165-70867728950e\n"_s,
        u"0f8fad5bd9cb469fa16570867728950e----"_s,
    };
    for (const QString &id : refused) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(OfferWall::isValidApplicationId(id));
        LogCapture capture;
        wall().connect(id);
        ASSERT_TRUE(wall().lastOutcome());
        EXPECT_EQ(wall().lastOutcome()->result, Result::Refused);
        const QString log = capture.lines().join(u'\n');
        EXPECT_TRUE(log.contains(u"connect refused"_s)) << log.toStdString();
        // Any string contains the empty one, so the check would fail for the empty id.
        if (!id.isEmpty()) {
            EXPECT_FALSE(log.contains(id));
        }
    }
    EXPECT_EQ(service.requestCount(), 0);
    EXPECT_TRUE(wall().connectedApplicationId().isEmpty());
    EXPECT_TRUE(OfferWall::isValidApplicationId(kApplicationId));
}

TEST_F(OfferWallTest, RefusesWithoutAnEndpointItMayUse)
{
    // The localhost entry leads to the running service, which would accept, so a count of zero
    // requests shows that the wall itself refused.
    const QStringList endpoints = {
        QString(),
        u"http://example.com/offerwall"_s,
        u"http://localhost:%1%2"_s.arg(service.port()).arg(kOfferWallPath),
    };
    service.setReply(kOfferWallPath, outside_test::replyFor(Endpoint::Accepts));
    for (const QString &endpoint : endpoints) {
        SCOPED_TRACE(endpoint.toStdString());
        wall().configure(endpoint);
        wall().connect(kApplicationId);
        ASSERT_TRUE(wall().lastOutcome());
        EXPECT_EQ(wall().lastOutcome()->result, Result::Refused);
    }
    EXPECT_EQ(service.requestCount(), 0);
}

TEST_F(OfferWallTest, ANewConnectReplacesOneInFlight)
{
    // Replies are used in order, so the first connect gets the stalled one. The wait for one
    // request below makes sure of that before the second connect starts.
    service.addReply(kOfferWallPath, outside_test::replyFor(Endpoint::Stalls));
    service.addReply(kOfferWallPath, outside_test::replyFor(Endpoint::Accepts));
    wall().configure(service.urlForPath(kOfferWallPath));
    wall().connect(kApplicationId);
    ASSERT_TRUE(waitUntil([this] { return service.requestCount() == 1; }));

    wall().connect(kApplicationId);
    EXPECT_EQ(finishedOutcome().result, Result::Succeeded);
    EXPECT_EQ(wall().connectedApplicationId(), kApplicationId);
    EXPECT_EQ(service.requestsForPath(kOfferWallPath).size(), 2);
}

} // namespace
