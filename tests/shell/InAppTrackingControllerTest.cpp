/*
 * Checks that the tracking controller passes calls to its analytics client while the tracking
 * setting is on and drops them while it is off. Most of the work goes through a recording client
 * that turns calls into short texts, which the tests compare with expected lists. The last test
 * uses the application's own client instead and follows events from a file in the data directory
 * to a fake HTTP service. The environment variables have to be set before the shared controller is
 * reset, so that the new instance runs with them.
 */
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "ShellFixture.h"
#include "platform/services/AnalyticsClient.h"
#include "tools/fakeservice/FakeService.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// Writes each call down as one text.
class RecordingAnalyticsClient : public AnalyticsClient
{
public:
    void startSession(const QString &applicationKey) override
    {
        record(u"start "_s + applicationKey);
    }
    void tagEvent(const QString &name) override { record(u"tag "_s + name); }
    void tagEvent(const QString &name, const Attributes &attributes) override
    {
        QString text = u"tag "_s + name;
        // The two-argument arg() fills both places in one pass, so a "%1" inside a key or value
        // stays as it is. Clicked and Compose give " Clicked=Compose".
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            text += u" %1=%2"_s.arg(it.key(), it.value());
        record(text);
    }
    bool upload() override
    {
        record(u"upload"_s);
        return true;
    }

    // Returns a copy made under the lock, so the caller can compare it while other calls are still
    // being recorded.
    QStringList calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    void record(const QString &call)
    {
        std::lock_guard lock(m_mutex);
        m_calls << call;
    }

    // Mutable because calls() is const but still has to lock.
    mutable std::mutex m_mutex;
    QStringList m_calls;
};

struct TrackingOperation
{
    const char *name;
    std::function<void(InAppTrackingController &)> run;
    QString expectedCall;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<TrackingOperation> &operations()
{
    static const QList<TrackingOperation> list = {
        {"start", [](auto &c) { c.startSession(); }, u"start test-app-key"_s},
        {"event", [](auto &c) { c.trackInAppStats(u"Online Buddies"_s); }, u"tag Online Buddies"_s},
        {"event with attribute",
         [](auto &c) {
             c.trackInAppStatsWithAttribute(u"Conversation Header"_s, u"Clicked"_s, u"Compose"_s);
         },
         u"tag Conversation Header Clicked=Compose"_s},
        {"upload", [](auto &c) { c.uploadTrackingData(); }, u"upload"_s},
    };
    return list;
}

class InAppTrackingControllerTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        markLaunchedBefore();
        qputenv("KOLVO_ANALYTICS_APPLICATION_KEY", "test-app-key");
        InAppTrackingController::resetSharedInstanceForTesting();
        // Must follow the reset: the client belongs in the new instance, not in the one just
        // dropped.
        InAppTrackingController::sharedInstance().setClientForTesting(client);
    }

    void TearDown() override
    {
        // Drops the instance that holds this test's client, so the next test does not report to
        // it.
        InAppTrackingController::resetSharedInstanceForTesting();
        qunsetenv("KOLVO_ANALYTICS_APPLICATION_KEY");
        qunsetenv("KOLVO_ANALYTICS_UPLOAD_URL");
        ShellFixture::TearDown();
    }

    // Fetches the instance anew on each call, because a reference kept across a reset would point
    // to the old one.
    static InAppTrackingController &controller()
    {
        return InAppTrackingController::sharedInstance();
    }

    // Shared with the controller, so the test can still read the calls. GoogleTest builds a new
    // fixture for each test, so the list starts empty.
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
};

TEST_F(InAppTrackingControllerTest, EveryOperationReachesTheClientOnlyWhileTrackingIsOn)
{
    for (const auto &operation : operations()) {
        SCOPED_TRACE(operation.name);
        auto recording = std::make_shared<RecordingAnalyticsClient>();
        controller().setClientForTesting(recording);

        Settings::sharedInstance().setEnableInAppTracking(false);
        operation.run(controller());
        EXPECT_EQ(recording->calls(), QStringList());

        Settings::sharedInstance().setEnableInAppTracking(true);
        operation.run(controller());
        // Exactly one entry also shows that the call made while tracking was off was not kept and
        // sent later.
        EXPECT_EQ(recording->calls(), QStringList{operation.expectedCall});
    }
}

TEST_F(InAppTrackingControllerTest, TurningTrackingOffStopsLaterReportsWithoutEndingTheSession)
{
    Settings::sharedInstance().setEnableInAppTracking(true);
    controller().startSession();
    controller().trackInAppStats(u"Chat Services"_s);
    Settings::sharedInstance().setEnableInAppTracking(false);
    controller().trackInAppStats(u"Vicina Message"_s);
    controller().uploadTrackingData();
    Settings::sharedInstance().setEnableInAppTracking(true);
    controller().trackInAppStatsWithAttribute(u"Vicina"_s, u"Clicked"_s, u"Cancel"_s);

    // Five calls were made and three arrive. The last event comes through without a second
    // "start", so the session outlived the pause.
    EXPECT_EQ(client->calls(), (QStringList{u"start test-app-key"_s, u"tag Chat Services"_s,
                                            u"tag Vicina Clicked=Cancel"_s}));
}

TEST_F(InAppTrackingControllerTest, ApplicationClientUploadsToTheConfiguredEndpoint)
{
    FakeService service;
    ASSERT_TRUE(service.start());
    FakeService::Reply accepted;
    accepted.body = "ok";
    service.setReply(u"/analytics"_s, accepted);
    qputenv("KOLVO_ANALYTICS_UPLOAD_URL", service.urlForPath(u"/analytics"_s).toUtf8());
    // Also drops the recording client installed by SetUp, so the next controller() call works with
    // the application's client.
    InAppTrackingController::resetSharedInstanceForTesting();
    const QString file = QDir(dataPath()).filePath(u"analytics_events.jsonl"_s);

    // Off: the application's client records nothing.
    Settings::sharedInstance().setEnableInAppTracking(false);
    controller().startSession();
    controller().trackInAppStats(u"Online Buddies"_s);
    EXPECT_FALSE(QFile::exists(file));

    Settings::sharedInstance().setEnableInAppTracking(true);
    controller().startSession();
    controller().trackInAppStatsWithAttribute(u"Tell a Friend"_s, u"Clicked"_s, u"Text"_s);
    EXPECT_TRUE(QFile::exists(file));
    controller().uploadTrackingData();

    // Read without waiting, so the test relies on the request having arrived by the time
    // uploadTrackingData() returns.
    const auto requests = service.requestsForPath(u"/analytics"_s);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].fields.value(u"app_key"_s), u"test-app-key"_s);
    const QString events = requests[0].fields.value(u"events"_s);
    EXPECT_TRUE(events.contains(u"\"Tell a Friend\""_s)) << events.toStdString();
    EXPECT_TRUE(events.contains(u"\"Clicked\":\"Text\""_s)) << events.toStdString();
    EXPECT_FALSE(events.contains(u"Online Buddies"_s));
    // The file existed before the upload, so an accepted upload is what removes it.
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
