/*
 * Feeds prepared replies to the settings request and checks which stored settings, request
 * defaults and queued operations they change. Most tests go through runInitializer(), which gives
 * the fake service a reply and calls main() directly, so the results can be read as soon as it
 * returns; others hand a parsed root straight to processReply() to choose its flags. SetUp
 * installs a recording catalogue, a counting analytics client and a manual clock, and suspends the
 * operation queue so that follow-up work can be counted without running. Settings is shared by the
 * whole process, so the table tests put back the values they depend on before each row.
 */
#include "Classes/shell/sync/SettingsInitializer.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/sync/SettingsInitializerHooks.h"
#include "Classes/shell/sync/UserDataInitializer.h"
#include "UserDataServiceFixture.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/AnalyticsClient.h"

#include <functional>

namespace {
// A literal: the class constant may not be made yet when this one is.
const QString kSettingsInitializerMethod = u"initialize_settings"_s;

// Keeps every reply root handed to the catalogue, and fills it when the root has products.
struct RecordingCatalogue : SettingsInitializerHooks
{
    // One entry per call, so the size tells how often the catalogue was asked and the entries tell
    // with what.
    QList<QVariantMap> roots;
    bool fillProductCatalogue(const QVariantMap &replyRoot) override
    {
        // Recorded before the answer is worked out, so a root without products would be kept too.
        // An empty list therefore proves that no call was made, not merely that a call returned
        // false.
        roots << replyRoot;
        return replyRoot.contains(u"products"_s);
    }
};

// Counts sessions and uploads and sends nothing. The counters are atomic, so a call made from
// another thread is counted without a data race.
class CountingAnalyticsClient : public AnalyticsClient
{
public:
    std::atomic<int> starts = 0;
    std::atomic<int> uploads = 0;
    void startSession(const QString &) override { ++starts; }
    void tagEvent(const QString &) override {}
    void tagEvent(const QString &, const Attributes &) override {}
    bool upload() override
    {
        ++uploads;
        return true;
    }
};

// Parses the given elements inside a response element, which gives processReply() a root without
// any request being sent. The text goes in unescaped, so it has to be well-formed markup itself.
QVariantMap rootOf(const QByteArray &inner)
{
    AppXMLResponse response;
    response.processResponse(nullptr, "<?xml version=\"1.0\" encoding=\"utf-8\"?><response>" +
                                          inner + "</response>");
    return response.rootObject();
}

// Finds the operations by their dynamic type, as the queue holds them through a base pointer. The
// count relies on the queue being suspended: an operation free to run could be gone before it is
// counted.
int queuedUserDataInitializers()
{
    int count = 0;
    for (const auto &operation : NetworkOperation::queue().operations())
        count += dynamic_cast<UserDataInitializer *>(operation.get()) ? 1 : 0;
    return count;
}

} // namespace

class SettingsInitializerTest : public UserDataServiceFixture
{
protected:
    void SetUp() override
    {
        UserDataServiceFixture::SetUp();
        NetworkOperation::resetQueueForTesting();
        // What the parser queues stays in the queue, where the test can look at it.
        NetworkOperation::queue().setSuspended(true);
        // The catalogue and the analytics client go in before a test runs the initializer, because
        // the reply handling reaches both through shared objects and not through arguments.
        SettingsInitializerHooks::setShared(catalogue);
        InAppTrackingController::resetSharedInstanceForTesting();
        // Set after the reset above; the other way round, the counting client would go to the
        // instance that is being dropped.
        InAppTrackingController::sharedInstance().setClientForTesting(analytics);
        // With a clock that moves only when told to, the recorded initialisation time can be
        // compared exactly and not within a tolerance.
        Clock::setCurrent(clock);
    }

    // Takes back each process-wide replacement made in SetUp, so that a later test does not reach
    // this one's catalogue, client or clock. The base fixture goes last, as it went first in
    // SetUp.
    void TearDown() override
    {
        NetworkOperation::queue().setSuspended(false);
        NetworkOperation::resetQueueForTesting();
        SettingsInitializerHooks::setShared(nullptr);
        InAppTrackingController::resetSharedInstanceForTesting();
        Clock::resetCurrent();
        UserDataServiceFixture::TearDown();
    }

    // Calls main() itself and does not queue the operation, since the suspended queue would never
    // start it.
    void runInitializer(const QByteArray &replyInner)
    {
        reply(kSettingsInitializerMethod, replyInner);
        SettingsInitializer::settingsInitializer()->main();
    }

    // Shared ownership lets the fixture go on reading what was recorded after the same object has
    // been installed as the shared hooks.
    std::shared_ptr<RecordingCatalogue> catalogue = std::make_shared<RecordingCatalogue>();
    std::shared_ptr<CountingAnalyticsClient> analytics =
        std::make_shared<CountingAnalyticsClient>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// One row of the reply table: the elements to put into the reply, the state before it and the
// state expected after it.
struct ReplyCase
{
    const char *name;
    QByteArray inner;
    // May be empty, and the loop tests for that, because calling an empty std::function throws. It
    // runs after the loop's common reset, so what it sets is what the reply meets.
    std::function<void(Settings &)> arrange;
    // Has to be set in each row: the loop calls it without a test.
    std::function<void(Settings &)> check;
};

TEST_F(SettingsInitializerTest, ReplyElementsReachTheirSettings)
{
    // Reads one entry of the initialised settings. Entry names differ from element names:
    // number_from_country_list, for example, ends up under NumberFromCountry.
    const auto entry = [](const QString &name) {
        return Settings::sharedInstance().getInitializedSettingForKey(name);
    };
    const QList<ReplyCase> cases = {
        {"number from country is trimmed",
         "<number_from_country_list> GB\n</number_from_country_list>",
         {},
         [&](Settings &) {
             // The reply holds a space before GB and a line break after it; both have to go.
             EXPECT_EQ(entry(u"NumberFromCountry"_s), u"GB"_s);
         }},
        {"the eight texts are stored as they came",
         "<teravox_contact_image>bundle://k.png</teravox_contact_image>"
         "<teravox_contact_phone_number> +15550000000</teravox_contact_phone_number>"
         "<twitter_contact_image>http://t/p.png</twitter_contact_image>"
         "<twitter_contact_phone_number>+40404</twitter_contact_phone_number>"
         "<ad_networks>admob,iad</ad_networks><blacklisted_contacts>+1555</blacklisted_contacts>"
         "<location_distance>500</location_distance><location_timer>300 </location_timer>",
         {},
         [&](Settings &) {
             EXPECT_EQ(entry(u"QZContactImage"_s), u"bundle://k.png"_s);
             // The leading space must survive here, and so must the trailing one in LocationTimer.
             // Only the country number is trimmed, so trimming all texts alike would break this
             // row.
             EXPECT_EQ(entry(u"QZContactIPhone"_s), u" +15550000000"_s);
             EXPECT_EQ(entry(u"TwitterContactImage"_s), u"http://t/p.png"_s);
             EXPECT_EQ(entry(u"TwitterContactPhone"_s), u"+40404"_s);
             EXPECT_EQ(entry(u"AdNetworks"_s), u"admob,iad"_s);
             EXPECT_EQ(entry(u"BlacklistedContacts"_s), u"+1555"_s);
             EXPECT_EQ(entry(u"LocationDistance"_s), u"500"_s);
             EXPECT_EQ(entry(u"LocationTimer"_s), u"300 "_s);
         }},
        {"stale terms in capitals must be accepted again", "<is_TC_stale> TRUE </is_TC_stale>",
         [](Settings &s) { s.setTAndCAccepted(true); },
         [](Settings &s) {
             // " TRUE " has to count as true, so the comparison ignores both case and surrounding
             // spaces. Acceptance was set beforehand, so false can only come from the reply.
             EXPECT_FALSE(s.tAndCAccepted());
         }},
        {"terms that are not stale stay accepted", "<is_TC_stale>false</is_TC_stale>",
         [](Settings &s) { s.setTAndCAccepted(true); },
         [](Settings &s) {
             EXPECT_TRUE(s.tAndCAccepted());
         }},
        {"tracking switched on starts a session", "<in_app_tracking> True</in_app_tracking>",
         [](Settings &s) { s.setEnableInAppTracking(false); },
         [&](Settings &s) {
             EXPECT_TRUE(s.enableInAppTracking());
             // The flag was off before, so this reply is a real change, and a change to on starts
             // exactly one session.
             EXPECT_EQ(analytics->starts.load(), 1);
         }},
        {"tracking already on starts nothing", "<in_app_tracking>true</in_app_tracking>",
         [](Settings &s) { s.setEnableInAppTracking(true); },
         [&](Settings &s) {
             EXPECT_TRUE(s.enableInAppTracking());
             // The same value again is no change. Without that distinction each settings refresh
             // would start another session.
             EXPECT_EQ(analytics->starts.load(), 0);
         }},
        {"tracking switched off", "<in_app_tracking>FALSE</in_app_tracking>",
         [](Settings &s) { s.setEnableInAppTracking(true); },
         [](Settings &s) {
             EXPECT_FALSE(s.enableInAppTracking());
         }},
        {"other tracking texts change nothing", "<in_app_tracking>yes</in_app_tracking>",
         [](Settings &s) { s.setEnableInAppTracking(true); },
         [](Settings &s) {
             // "yes" is neither true nor false, so the old value stays. It is arranged as true
             // because a parser that took unknown words for false would then be caught.
             EXPECT_TRUE(s.enableInAppTracking());
         }},
        {"countries pair by position up to the shorter list",
         "<countries><country>US</country><country>GB</country><country>DE</country>"
         "<dial_code>1</dial_code><dial_code>44</dial_code></countries>",
         [](Settings &s) {
             // An older entry is planted so that the check can tell replacing the table from
             // merging into it.
             s.setDialingCodes({{u"FR"_s, u"33"_s}});
         },
         [](Settings &s) {
             // Three countries meet two dial codes: US takes 1, GB takes 44, and DE at the third
             // position has no partner and is dropped. FR is gone, since the new table replaces
             // the old one.
             EXPECT_EQ(s.dialingCodes(), (QVariantMap{{u"US"_s, u"1"_s}, {u"GB"_s, u"44"_s}}));
         }},
        {"an empty countries element empties the table", "<countries/>",
         [](Settings &s) {
             s.setDialingCodes({{u"FR"_s, u"33"_s}});
         },
         [](Settings &s) {
             // An element that is present but empty is a table with no pairs and still replaces
             // the old one. A reply that lacks the element keeps the stored codes instead, as the
             // test of partial replies checks.
             EXPECT_TRUE(s.dialingCodes().isEmpty());
         }},
        {"named values are trimmed and older ones kept",
         "<data name=\" Greeting \"><value>  hello  </value></data>"
         "<data name=\"Limit\"><value>160</value></data>",
         [](Settings &s) {
             // Unlike the countries, named values are merged: this entry is not in the reply and
             // has to outlive it.
             s.setInitializedSettings({{u"Older"_s, u"kept"_s}});
         },
         [&](Settings &s) {
             // The whole map is compared, so a name stored with its spaces, as " Greeting ", would
             // fail as both a missing and an extra entry.
             EXPECT_EQ(s.initializedSettings(), (QVariantMap{{u"Older"_s, u"kept"_s},
                                                             {u"Greeting"_s, u"hello"_s},
                                                             {u"Limit"_s, u"160"_s}}));
         }},
        {"products refill the catalogue, mark it stale and fetch the user data",
         "<products><product id=\"p1\" category=\"adfree\"/></products>",
         [](Settings &s) { s.setProductsStale(false); },
         [&](Settings &s) {
             // A failed assertion leaves this lambda only, which is enough to keep first() from
             // being called on an empty list; the loop then goes on.
             ASSERT_EQ(catalogue->roots.size(), 1);
             EXPECT_TRUE(catalogue->roots.first().contains(u"products"_s));
             EXPECT_TRUE(s.productsStale());
             // The operation is only waiting in the suspended queue, so this counts the request to
             // fetch and not a finished fetch.
             EXPECT_EQ(queuedUserDataInitializers(), 1);
         }},
        {"without products the catalogue and its flag are left alone",
         "<number_from_country_list>US</number_from_country_list>",
         [](Settings &s) { s.setProductsStale(false); },
         [&](Settings &s) {
             EXPECT_TRUE(catalogue->roots.isEmpty());
             EXPECT_FALSE(s.productsStale());
             EXPECT_EQ(queuedUserDataInitializers(), 0);
         }},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        Settings &settings = Settings::sharedInstance();
        settings.setInitializedSettings({});
        // Zero makes the request due again. Without it, the check after the reply could pass on
        // the time left by an earlier row.
        settings.setLastInitializeSettingsTime(0);
        catalogue->roots.clear();
        analytics->starts = 0;
        // Drops what an earlier row queued: the products row leaves a user data operation behind,
        // and the row after it expects none.
        NetworkOperation::queue().cancelAllOperations();
        if (c.arrange)
            c.arrange(settings);
        runInitializer(c.inner);
        c.check(settings);
        EXPECT_FALSE(settings.needInitializeSettingsRequest());
        // The clock is not moved in this test, so the stored time must be its starting value to
        // the second. This holds for each row, whichever elements its reply carried.
        EXPECT_EQ(settings.lastInitializeSettingsTime(), ManualClock::defaultStart);
    }
}

// Parses the same root twice and changes only the second argument. The first call must keep the
// acceptance and the second must clear it, which proves that the flag, not the text, made the
// difference.
TEST_F(SettingsInitializerTest, WelcomeScreenParseLeavesTheTermsAlone)
{
    Settings &settings = Settings::sharedInstance();
    settings.setTAndCAccepted(true);
    SettingsInitializer::processReply(rootOf("<is_TC_stale>true</is_TC_stale>"), true, true);
    EXPECT_TRUE(settings.tAndCAccepted());
    SettingsInitializer::processReply(rootOf("<is_TC_stale>true</is_TC_stale>"), false, true);
    EXPECT_FALSE(settings.tAndCAccepted());
}

// A redirect is taken as a whole or not at all: "api.example.com/Rest Web" has a good host but a
// bad path, and the host must not change either. Accepted values have to reach the settings, the
// request defaults and the proxy address together.
TEST_F(SettingsInitializerTest, RedirectIsTakenOnlyAsAHostNameWithPath)
{
    struct Case
    {
        const char *text;
        QString server; // empty: refused, nothing changes
        QString path;   // empty: the path stays
    };
    // The first three rows are accepted, the others refused for a scheme, user, port, empty part,
    // dot segment, space or query, or for a badly formed host. An underscore depends on its place:
    // "Rest_Web" is fine as a path, while "api_1.example.com" is refused as a host.
    const QList<Case> cases = {
        {"api.example.com", u"api.example.com"_s, {}},
        {"api.example.com/v2/RestWeb", u"api.example.com"_s, u"v2/RestWeb"_s},
        {"API-2.Example.com/Rest_Web", u"API-2.Example.com"_s, u"Rest_Web"_s},
        {"https://api.example.com/RestWeb", {}, {}},
        {"https:api.example.com", {}, {}},
        {"user@api.example.com/RestWeb", {}, {}},
        {"user:pw@api.example.com", {}, {}},
        {"api.example.com:8443/RestWeb", {}, {}},
        {"api.example.com//RestWeb", {}, {}},
        {"/RestWeb", {}, {}},
        {"api.example.com/", {}, {}},
        {"api.example.com/../admin", {}, {}},
        {"api..example.com", {}, {}},
        {"-api.example.com", {}, {}},
        {"api_1.example.com", {}, {}},
        {"api example.com/RestWeb", {}, {}},
        {"api.example.com/Rest Web", {}, {}},
        {"api.example.com/a?b=c", {}, {}},
    };
    // Read once before the loop and put back for each row, since an accepted redirect would
    // otherwise become the starting point of the next row.
    const QString server = Settings::sharedInstance().defaultServer();
    const QString proxy = Settings::sharedInstance().facebookProxyUrl();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Settings &settings = Settings::sharedInstance();
        settings.setDefaultServer(server);
        settings.setDefaultApplicationPath(kApplicationPath);
        settings.setFacebookProxyUrl(proxy);
        SettingsInitializer::processReply(
            rootOf("<redirect_url>" + QByteArray(c.text) + "</redirect_url>"), false, true);
        EXPECT_EQ(settings.defaultServer(), c.server.isEmpty() ? server : c.server);
        // Requests are built from the ApiRequest defaults, so a redirect that changed only the
        // settings would leave later requests going to the old server.
        EXPECT_EQ(ApiRequest::defaultServer(), settings.defaultServer());
        EXPECT_EQ(settings.defaultApplicationPath(), c.path.isEmpty() ? kApplicationPath : c.path);
        EXPECT_EQ(ApiRequest::defaultApplicationPath(), settings.defaultApplicationPath());
        EXPECT_EQ(settings.facebookProxyUrl(),
                  c.path.isEmpty() ? proxy
                                   : u"https://%1/%2/facebookproxy.aspx"_s.arg(c.server, c.path));
    }
}

// Runs two requests: the first reply carries the redirect, and the second request has to arrive
// under the new path.
TEST_F(SettingsInitializerTest, NextRequestGoesToTheRedirectedPath)
{
    runInitializer("<redirect_url>127.0.0.1/Next/Api</redirect_url>");
    // The redirect names no port, so the test service's port is added back by hand.
    Settings::sharedInstance().setDefaultServer(u"127.0.0.1:%1"_s.arg(service.port()));
    FakeService::Reply next;
    next.body = "<response><number_from_country_list>NZ</number_from_country_list></response>";
    // This reply is set for the new path only, and the first reply carried no country number, so a
    // stored NZ shows that the second request really went there.
    service.setReply(u"/Next/Api/initialize_settings.aspx"_s, next);
    SettingsInitializer::settingsInitializer()->main();
    EXPECT_EQ(service.requestsForPath(u"/Next/Api/initialize_settings.aspx"_s).size(), 1);
    EXPECT_EQ(Settings::sharedInstance().getInitializedSettingForKey(u"NumberFromCountry"_s),
              u"NZ"_s);
}

// The field is "1" while the dialing table is empty and "0" once it has entries. Whole maps are
// compared, so a further field reported by lastFields() would fail the test as well.
TEST_F(SettingsInitializerTest, RequestAsksForDialingCodesOnlyWhenNoneAreStored)
{
    runInitializer("<number_from_country_list>US</number_from_country_list>");
    EXPECT_EQ(lastFields(kSettingsInitializerMethod),
              (QMap<QString, QString>{{u"get_dialing_codes"_s, u"1"_s}}));
    // Stored by hand, because the reply above brought no countries and left the table empty.
    Settings::sharedInstance().setDialingCodes({{u"US"_s, u"1"_s}});
    runInitializer("<number_from_country_list>US</number_from_country_list>");
    EXPECT_EQ(lastFields(kSettingsInitializerMethod),
              (QMap<QString, QString>{{u"get_dialing_codes"_s, u"0"_s}}));
}

// Either token missing is enough to hold the request back, so each is taken away in turn while the
// other is present.
TEST_F(SettingsInitializerTest, UnpairedDeviceSendsNothing)
{
    for (const QString &missing :
         {Settings::kTeravoxAuthTokenKey, Settings::kPushNotificationTokenKey}) {
        SCOPED_TRACE(missing.toStdString());
        // Both are set again in each round; otherwise the second round would run with both missing
        // and prove nothing about its own token.
        ApiRequest::setDefaultParameter(Settings::kTeravoxAuthTokenKey, u"auth-token"_s);
        ApiRequest::setDefaultParameter(Settings::kPushNotificationTokenKey, u"push-token"_s);
        ApiRequest::removeDefaultParameter(missing);
        runInitializer("<number_from_country_list>US</number_from_country_list>");
        EXPECT_EQ(sentCount(kSettingsInitializerMethod), 0);
        // A request that was not sent must not count as done, or the settings would not be asked
        // for once the tokens are there.
        EXPECT_TRUE(Settings::sharedInstance().needInitializeSettingsRequest());
    }
}

TEST_F(SettingsInitializerTest, RefreshIsPostedOnTheMainThreadAfterAReply)
{
    int refreshes = 0;
    // The callback captures a local variable by reference, so the observer has to be removed
    // before the test returns.
    NotificationCenter::defaultCenter().addObserver(this, SettingsInitializer::kRefreshNotification,
                                                    [&](const auto &) {
                                                        EXPECT_TRUE(MainThread::isMainThread());
                                                        ++refreshes;
                                                    });
    runInitializer("<number_from_country_list>US</number_from_country_list>");
    // The notification is delivered through the event loop, so the events have to be handled
    // before the count is read.
    drainEvents();
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(refreshes, 1);
}

// Each row resets the last initialisation and runs one reply; the later part then moves the clock
// and cuts the connection. Together they show that only a usable reply moves the recorded time.
TEST_F(SettingsInitializerTest, OnlyAGoodReplyMarksTheSettingsInitialised)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        int status;
        // True means that the reply did not count and the request is still needed afterwards.
        bool due;
    };
    // The rows fail for different reasons. The first is well-formed with status 200 and even
    // carries a setting, yet its error element keeps it from counting; the fourth parses well but
    // has status 503. The good reply comes last because the steps after the loop build on the time
    // it records.
    const QList<Case> cases = {
        {"error element",
         "<response><error><id>server_busy</id><message>Busy</message></error>"
         "<ad_networks>none</ad_networks></response>",
         200, true},
        {"not XML", "Service Unavailable", 200, true},
        {"empty body", "", 200, true},
        {"server failure", "<response/>", 503, true},
        {"good reply", "<response><ad_networks>none</ad_networks></response>", 200, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Settings::sharedInstance().setLastInitializeSettingsTime(0);
        replyWithBody(kSettingsInitializerMethod, c.body, c.status);
        SettingsInitializer::settingsInitializer()->main();
        EXPECT_EQ(Settings::sharedInstance().needInitializeSettingsRequest(), c.due);
    }

    // A transport failure stores nothing and leaves the last initialisation as it was.
    Settings &settings = Settings::sharedInstance();
    settings.setInitializedSettings({{u"AdNetworks"_s, u"kept"_s}});
    // The good reply was recorded at defaultStart, so two days later the request is due again. Had
    // it not been due, finding it due after the failure would say nothing.
    clock->setSecondsSinceEpoch(ManualClock::defaultStart + 2 * 86400);
    ASSERT_TRUE(settings.needInitializeSettingsRequest());
    service.stop();
    SettingsInitializer::settingsInitializer()->main();
    EXPECT_TRUE(settings.needInitializeSettingsRequest());
    // The clock now stands two days later, so a failed attempt that recorded its time would show
    // here.
    EXPECT_EQ(settings.lastInitializeSettingsTime(), ManualClock::defaultStart);
    EXPECT_EQ(settings.initializedSettings(), (QVariantMap{{u"AdNetworks"_s, u"kept"_s}}));
}

// Sends replies that are broken, or whose elements lack a name, a value or their proper parent,
// and requires each stored value to stay as it was.
TEST_F(SettingsInitializerTest, MalformedAndPartialRepliesKeepWhatTheyDoNotCarry)
{
    const QVariantMap initialized{{u"NumberFromCountry"_s, u"US"_s}, {u"AdNetworks"_s, u"x"_s}};
    const QVariantMap codes{{u"US"_s, u"1"_s}};
    // The first two bodies cannot be parsed. The third is well-formed, but its data elements lack
    // a usable name or value and its other elements are empty or blank. The fourth has an unknown
    // element, and a product and a country outside the lists they belong to.
    const QList<QByteArray> bodies = {
        "<response><number_from_country_list>",
        "<<<>>>",
        "<response><data><value>v</value></data><data name=\"n\"/>"
        "<data name=\" \"><value>v</value></data><redirect_url></redirect_url>"
        "<redirect_url> </redirect_url><ad_networks/><in_app_tracking/><is_TC_stale/></response>",
        "<response><unknown>1</unknown><product id=\"p\"/><country>GB</country></response>",
    };
    Settings &settings = Settings::sharedInstance();
    const QString server = settings.defaultServer();
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.toStdString());
        // Everything checked below starts from a filled or switched-on value where possible, so
        // that a reply wrongly read as empty or false would be noticed.
        settings.setInitializedSettings(initialized);
        settings.setDialingCodes(codes);
        settings.setProductsStale(false);
        settings.setEnableInAppTracking(true);
        settings.setTAndCAccepted(true);
        replyWithBody(kSettingsInitializerMethod, body);
        SettingsInitializer::settingsInitializer()->main();
        // Equality of the whole map also catches additions, such as a data element stored under
        // its blank name.
        EXPECT_EQ(settings.initializedSettings(), initialized);
        EXPECT_EQ(settings.dialingCodes(), codes);
        EXPECT_FALSE(settings.productsStale());
        EXPECT_TRUE(settings.enableInAppTracking());
        EXPECT_TRUE(settings.tAndCAccepted());
        EXPECT_EQ(settings.defaultServer(), server);
        EXPECT_TRUE(catalogue->roots.isEmpty());
        EXPECT_EQ(analytics->starts.load(), 0);
    }
}
