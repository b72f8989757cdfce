/*
 * Checks that an object which owns its API requests loses them when they end and cancels them when
 * it goes away itself. The tests run against a local service whose replies can be delayed, so a
 * request can be caught while it is still out. To show that a reply did not come, a test sends a
 * slower witness request and waits for its answer, by which time the unwanted reply would have
 * been in. Delegates record the calls they get, and that record is what the tests compare.
 */
#include "ApiServiceFixture.h"

#include "Classes/shell/network/ApiRequestOwner.h"

#include <gtest/gtest.h>

#include <QPointer>

// Requests held by the object that sends them: what ends drops out, what is still out when the
// object goes is cancelled, and no reply reaches an object that has gone.

namespace {

const QString kSlowMethod = QStringLiteral("get_service_roster");
const QString kWitnessMethod = QStringLiteral("get_messages");
// Reading this reply would put its build name into the settings, so the settings reveal whether it
// was processed even when no delegate was told.
const QByteArray kScreenReply = R"(<response server_build="from-the-closed-screen"/>)";

// A screen that asks the service for something as it appears and counts the answers it hears.
class RosterScreen : public ViewController, public ApiRequestDelegate
{
    Q_OBJECT

public:
    // Static, because it is read after the screen has been destroyed.
    static inline int answers = 0;

    void viewDidAppear(bool animated) override
    {
        ViewController::viewDidAppear(animated);
        m_requests.send(ApiRequest::apiRequestWithMethodName(kSlowMethod, this));
    }
    // All three endings count as an answer, a cancel included, so the test also notices a cancel
    // reported to the dying screen.
    void requestDidFinishLoad(URLRequest *) override { ++answers; }
    void didFailLoadWithError(URLRequest *, const NetworkError &) override { ++answers; }
    void requestDidCancelLoad(URLRequest *) override { ++answers; }
    int requestsInFlight() const { return m_requests.count(); }

private:
    // Goes with the screen, and its destruction is what cancels the request.
    ApiRequestOwner m_requests;
};

class HomeScreen : public ViewController
{
    Q_OBJECT
};

} // namespace

class ApiRequestOwnerTest : public ApiServiceFixture
{
protected:
    void replyLater(const QString &methodName, const QByteArray &body, int delayMs)
    {
        FakeService::Reply reply;
        reply.body = body;
        reply.delayMs = delayMs;
        service.setReply(pathOf(methodName), reply);
    }

    // Counts what the service has received, whether or not it has replied yet; this is how a test
    // knows that a request is really out.
    int received(const QString &methodName) const
    {
        return int(service.requestsForPath(pathOf(methodName)).size());
    }
};

TEST_F(ApiRequestOwnerTest, AScreenClosedWithARequestInFlightNeverHearsTheReply)
{
    // The counter outlives a test, so it starts again from zero.
    RosterScreen::answers = 0;
    replyLater(kSlowMethod, kScreenReply, 300);
    // Answered after the screen's reply would have been: once it is in, that one is too.
    replyLater(kWitnessMethod, "<response/>", 600);
    auto &registry = ViewControllerRegistry::sharedInstance();
    registry.registerClass(
        u"HomeScreen"_s, QString(),
        [](const QString &, const QVariantMap &) -> ViewController * { return new HomeScreen; });
    registry.registerClass(
        u"RosterScreen"_s, QString(),
        [](const QString &, const QVariantMap &) -> ViewController * { return new RosterScreen; });
    URLMap &map = Navigator::sharedInstance().urlMap();
    map.fromSharedViewController(this, u"tt://home"_s, u"HomeScreen"_s);
    map.fromSharedViewController(this, u"tt://roster"_s, u"RosterScreen"_s);
    Application::sharedInstance().window().makeKeyAndVisible();
    Navigator &navigator = Navigator::sharedInstance();
    navigator.openURL(u"tt://home"_s);
    // Turns null when the screen is destroyed, which is how the test later proves that it is gone.
    QPointer<ViewController> screen = navigator.openURL(u"tt://roster"_s);
    ASSERT_TRUE(qobject_cast<RosterScreen *>(screen.data()));
    drainEvents();
    ASSERT_EQ(qobject_cast<RosterScreen *>(screen.data())->requestsInFlight(), 1);
    // The screen must not close before the service has the request; otherwise the cancel might
    // come before there was any reply to suppress.
    ASSERT_TRUE(waitUntil([&] { return received(kSlowMethod) == 1; }, 10000));

    // Declared before its owner, so the owner is destroyed first and no request outlives the
    // delegate it reports to.
    RecordingApiDelegate witness;
    ApiRequestOwner witnessRequests;
    witnessRequests.send(ApiRequest::apiRequestWithMethodName(kWitnessMethod, &witness));

    // The user goes back: the screen is popped and destroyed while its request is out.
    screen->navigationController()->popViewControllerAnimated(false);
    // Carries out deletions that were put off with deleteLater(), so that the screen is really
    // gone at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainEvents();
    ASSERT_TRUE(screen.isNull());

    ASSERT_TRUE(waitUntil([&] { return witness.ended(); }, 10000));
    drainEvents();
    EXPECT_EQ(witness.calls, (QStringList{"start", "finish"}));
    EXPECT_EQ(RosterScreen::answers, 0);
    // The reply was never read: the request was cancelled, not merely left without a delegate.
    EXPECT_NE(Settings::sharedInstance().serverBuild(), u"from-the-closed-screen"_s);
    EXPECT_EQ(witnessRequests.count(), 0);
}

TEST_F(ApiRequestOwnerTest, RequestsDropOutWhenTheirLoadsEnd)
{
    replyWithBody(kWitnessMethod, "<response/>");
    // The status 500 makes this one end as a failure, whatever the body says.
    replyWithBody(kSlowMethod, "gone", 500);
    struct Case
    {
        const char *name;
        QString method;
        QString end;
    };
    const Case cases[] = {{"answered", kWitnessMethod, u"finish"_s},
                          {"failed", kSlowMethod, u"fail"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingApiDelegate delegate;
        ApiRequestOwner owner;
        ApiRequest *request = owner.send(ApiRequest::apiRequestWithMethodName(c.method, &delegate));
        EXPECT_TRUE(owner.holds(request));
        EXPECT_EQ(owner.count(), 1);
        ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }, 10000));
        EXPECT_EQ(delegate.calls.last(), c.end);
        // The request has dropped out by the time its delegate has heard the end. That is checked
        // before collectFinished(), so the explicit call is not what removes it.
        EXPECT_FALSE(owner.holds(request));
        EXPECT_EQ(owner.count(), 0);
        owner.collectFinished();
    }
}

TEST_F(ApiRequestOwnerTest, CancelAllTellsTheDelegateAndLetsGo)
{
    replyLater(kSlowMethod, kScreenReply, 300);
    RecordingApiDelegate first;
    RecordingApiDelegate second;
    ApiRequestOwner owner;
    owner.send(ApiRequest::apiRequestWithMethodName(kSlowMethod, &first));
    owner.send(ApiRequest::apiRequestWithMethodName(kSlowMethod, &second));
    // Both requests are at the service and neither has been answered for 300 ms, so cancelAll()
    // meets two live loads.
    ASSERT_TRUE(waitUntil([&] { return received(kSlowMethod) == 2; }, 10000));
    owner.cancelAll();
    // No event loop turn is needed: the delegates are told before cancelAll() returns.
    EXPECT_EQ(first.calls, (QStringList{"start", "cancel"}));
    EXPECT_EQ(second.calls, (QStringList{"start", "cancel"}));
    EXPECT_EQ(owner.count(), 0);
}

TEST_F(ApiRequestOwnerTest, AnOwnerDestroyedInsideAReplyCancelsTheOthersSilently)
{
    replyWithBody(kWitnessMethod, "<response/>");
    replyLater(kSlowMethod, kScreenReply, 300);
    RecordingApiDelegate waiting;
    // Held by pointer so that it can be destroyed from within a delegate call.
    auto owner = std::make_unique<ApiRequestOwner>();
    owner->send(ApiRequest::apiRequestWithMethodName(kSlowMethod, &waiting));
    ASSERT_TRUE(waitUntil([&] { return received(kSlowMethod) == 1; }, 10000));
    // The first answer closes the object that owns both requests.
    class ClosingDelegate : public RecordingApiDelegate
    {
    public:
        std::function<void()> onFinish;
        void requestDidFinishLoad(URLRequest *request) override
        {
            // The finish is recorded first, because onFinish() destroys the owner and the wait
            // below depends on that record.
            RecordingApiDelegate::requestDidFinishLoad(request);
            onFinish();
        }
    } closer;
    closer.onFinish = [&owner] {
        owner.reset();
    };
    // While this request reports its end, the callback destroys the owner that holds it and the
    // waiting one, so the request must survive until its delegate call returns.
    owner->send(ApiRequest::apiRequestWithMethodName(kWitnessMethod, &closer));
    ASSERT_TRUE(waitUntil([&] { return closer.ended(); }, 10000));
    EXPECT_EQ(owner, nullptr);

    // Long enough for the other reply to have come, were it still wanted.
    RecordingApiDelegate witness;
    // Sent after the slow request reached the service and answered after 600 ms against 300, so
    // its answer comes when the other would already have been in.
    replyLater(u"get_roster_changes"_s, "<response/>", 600);
    ApiRequestOwner witnessRequests;
    witnessRequests.send(ApiRequest::apiRequestWithMethodName(u"get_roster_changes"_s, &witness));
    ASSERT_TRUE(waitUntil([&] { return witness.ended(); }, 10000));
    drainEvents();
    // No "cancel" follows the start: destroying the owner is silent, whereas cancelAll() tells the
    // delegates.
    EXPECT_EQ(waiting.calls, QStringList{"start"});
    EXPECT_NE(Settings::sharedInstance().serverBuild(), u"from-the-closed-screen"_s);
}

TEST_F(ApiRequestOwnerTest, ARequestStopsCallingADelegateThatWasDestroyed)
{
    replyWithBody(kWitnessMethod, "<response/>");
    RecordingApiDelegate witness;
    auto request = ApiRequest::apiRequestWithMethodName(kWitnessMethod, &witness);
    {
        auto gone = std::make_unique<RecordingApiDelegate>();
        // Replaces the witness as delegate. The request does not own the new one and must notice
        // by itself when it is destroyed at the end of this block.
        request->setApiRequestDelegate(gone.get());
        EXPECT_EQ(request->apiRequestDelegate(), gone.get());
    }
    EXPECT_EQ(request->apiRequestDelegate(), nullptr);
    request->execute();
    // With no delegate left to record the end, the request itself is asked; it still has to run to
    // completion.
    ASSERT_TRUE(waitUntil([&] { return !request->isLoading(); }, 10000));
    drainEvents();
    // The first delegate was replaced, so it must not be called in place of the destroyed one.
    EXPECT_TRUE(witness.calls.isEmpty());
}

#include "ApiRequestOwnerTest.moc"
