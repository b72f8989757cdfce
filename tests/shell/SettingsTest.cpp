/*
 * Checks how Settings answers from, writes to and repairs the stored user defaults, and what it
 * passes on to requests, notifications and operations. Part of its work happens when the shared
 * instance is made, so several tests put raw values into the store, reset the instance and fetch
 * it again to act out a new start. Tests that are not about the first run call
 * markLaunchedBefore() before they first touch Settings; otherwise the first-run values would be
 * written over what they want to see.
 */
#include "ShellFixture.h"

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>

namespace {

// Counts what Settings asks for and queues nothing, so that a change of the network can be tested
// without any request.
struct RecordingHooks : SettingsOperationHooks
{
    int initializers = 0;
    int messageOperations = 0;
    void queueSettingsInitializer() override { ++initializers; }
    void queueMessageOperations() override { ++messageOperations; }
};

// The raw store behind Settings. Going through it shows whether a key is really there, which a
// getter that fills in a default would hide.
UserDefaults &store()
{
    return UserDefaults::standardUserDefaults();
}

} // namespace

class SettingsTest : public ShellFixture
{
protected:
    // Some tests install a manual clock and leave it in place; it is taken out here, even when an
    // assertion ended the test early.
    void TearDown() override
    {
        Clock::resetCurrent();
        ShellFixture::TearDown();
    }
};

TEST_F(SettingsTest, AbsentKeysAnswerTheirDefaultsAndSomeAreStored)
{
    markLaunchedBefore();
    Settings &settings = Settings::sharedInstance();
    EXPECT_TRUE(settings.previewMode());
    EXPECT_EQ(settings.soundFile(), u"buttonkolvo02up.caf"_s);
    EXPECT_EQ(settings.theme(), u"default"_s);
    EXPECT_EQ(settings.skin(), (QVariantMap{{u"background"_s, u"gradientBackground.png"_s},
                                            {u"header_color"_s, u"White"_s}}));
    // False because the key is absent: the true of a fresh installation is written at the first
    // run, which this test skips.
    EXPECT_FALSE(settings.playSounds());
    EXPECT_EQ(settings.lastServerMessageId(), 0);
    EXPECT_TRUE(settings.teravoxPhoneNumber().isNull());

    // These answer a default and keep it.
    const struct
    {
        const char16_t *key;
        // A function and not a value, because reading is what stores the default. The loop has to
        // find the key absent before it makes the call.
        std::function<QVariant()> read;
        QVariant expected;
    } stored[] = {
        {u"max_message_length", [&] { return QVariant(settings.maxMessageLength()); }, 200},
        {u"max_destinations", [&] { return QVariant(settings.maxDestinations()); }, 20},
        {u"default_application_path", [&] { return QVariant(settings.defaultApplicationPath()); },
         u"RestWeb"_s},
        {u"default_server", [&] { return QVariant(settings.defaultServer()); },
         Configuration::productionServer()},
        {u"facebook_api_key", [&] { return QVariant(settings.facebookApiKey()); },
         Configuration::facebookApiKey()},
    };
    for (const auto &c : stored) {
        const QString key = QString::fromUtf16(c.key);
        EXPECT_FALSE(store().contains(key)) << key.toStdString();
        EXPECT_EQ(c.read(), c.expected) << key.toStdString();
        // Compared as texts, so the check does not depend on the type under which the store hands
        // back a number.
        EXPECT_EQ(store().objectForKey(key).toString(), c.expected.toString()) << key.toStdString();
    }

    // A zero stored later is replaced as well.
    settings.setMaxMessageLength(0);
    settings.setMaxDestinations(0);
    EXPECT_EQ(settings.maxMessageLength(), 200);
    EXPECT_EQ(settings.maxDestinations(), 20);
    // A stored false is respected although the default is true, so here the absence of the key
    // decides and not its value.
    settings.setPreviewMode(false);
    EXPECT_FALSE(settings.previewMode());
}

TEST_F(SettingsTest, FirstRunValuesAreWrittenOnlyWhileTheRunCounterIsZero)
{
    // No earlier launch is marked, so the run counter is zero and making the instance writes the
    // first-run values.
    Settings &settings = Settings::sharedInstance();
    EXPECT_EQ(settings.signature(), Localizer::localizedString(u"default_signature"_s));
    EXPECT_TRUE(settings.playSounds());
    EXPECT_TRUE(settings.vibrate());
    EXPECT_TRUE(settings.showEmoticons());
    EXPECT_TRUE(settings.showPicturesInHeaderView());
    EXPECT_TRUE(settings.enableInAppTracking());
    EXPECT_FALSE(settings.away());
    EXPECT_FALSE(settings.shareMyLocation());
    // 160 and 10 prove that the values were written: with the keys absent, the getters would
    // answer 200 and 20.
    EXPECT_EQ(settings.maxMessageLength(), 160);
    EXPECT_EQ(settings.maxDestinations(), 10);
    EXPECT_EQ(settings.headerInterstitials(), (QVariantList{u"header-1"_s, u"header-2"_s}));
    EXPECT_EQ(settings.featureInterstitials(), (QVariantList{u"feature-1"_s}));
    EXPECT_TRUE(settings.useSsl());
    EXPECT_EQ(store().stringForKey(u"settings_bundle_version"_s),
              settings.clientVersion() + u" (6387)"_s);

    // From here on the counter is no longer zero, so the next start must leave the user's own
    // choices alone. Were the first-run values written again, the sounds would be back on and the
    // signature lost.
    settings.setRunCount(1);
    settings.setPlaySounds(false);
    settings.setSignature(u"mine"_s);
    settings.setUseSsl(false);
    Settings::resetSharedInstanceForTesting();
    Settings &again = Settings::sharedInstance();
    EXPECT_FALSE(again.playSounds());
    EXPECT_EQ(again.signature(), u"mine"_s);
    EXPECT_TRUE(again.useSsl()) << "every start switches encryption back on";
}

// Each of these setters has two or three places to update: the store, the request defaults and,
// for the phone number, a formatted copy under its own key. Setting and clearing are both checked
// in all of them.
TEST_F(SettingsTest, AccountSettersKeepTheRequestDefaultsInStep)
{
    markLaunchedBefore();
    Settings &settings = Settings::sharedInstance();
    settings.setTeravoxPhoneNumber(u"12125551234"_s);
    settings.setTeravoxAuthToken(u"token-1"_s);
    EXPECT_EQ(ApiRequest::defaultParameter(Settings::kTeravoxPhoneNumberKey), u"12125551234"_s);
    EXPECT_EQ(ApiRequest::defaultParameter(Settings::kTeravoxAuthTokenKey), u"token-1"_s);
    EXPECT_EQ(store().stringForKey(u"settings_bundle_phonenumber"_s),
              KolvoAdditions::stringAsPhoneNumber(u"12125551234"_s));

    // A null string removes the keys instead of storing an empty text, and takes the parameters
    // out of later requests.
    settings.setTeravoxPhoneNumber(QString());
    settings.setTeravoxAuthToken(QString());
    for (const QString &key :
         {u"teravox_phone_number"_s, u"settings_bundle_phonenumber"_s, u"auth_token"_s})
        EXPECT_FALSE(store().contains(key)) << key.toStdString();
    EXPECT_FALSE(ApiRequest::defaultParameters().contains(Settings::kTeravoxPhoneNumberKey));
    EXPECT_FALSE(ApiRequest::defaultParameters().contains(Settings::kTeravoxAuthTokenKey));

    settings.setDefaultServer(u"127.0.0.1:9000"_s);
    settings.setDefaultApplicationPath(u"Api"_s);
    EXPECT_EQ(ApiRequest::defaultServer(), u"127.0.0.1:9000"_s);
    EXPECT_EQ(ApiRequest::defaultApplicationPath(), u"Api"_s);
    settings.setDefaultServer(QString());
    EXPECT_TRUE(ApiRequest::defaultServer().isNull());
    // The store is asked directly, since settings.defaultServer() would answer the production
    // server and store it again.
    EXPECT_FALSE(store().contains(u"default_server"_s));
}

TEST_F(SettingsTest, SkinChangesAreAnnouncedOnTheMainThread)
{
    markLaunchedBefore();
    int received = 0;
    NotificationCenter::defaultCenter().addObserver(this, Settings::kSkinChangedNotification,
                                                    [&](const Notification &) { ++received; });
    // The change itself takes effect at once; only its announcement waits for the event loop,
    // hence the zero on the next line.
    Settings::sharedInstance().setSkin({{u"background"_s, u"b.png"_s}});
    EXPECT_EQ(received, 0) << "posted without waiting";
    EXPECT_TRUE(waitUntil([&] { return received == 1; }));
    EXPECT_EQ(Settings::sharedInstance().skin().value(u"background"_s).toString(), u"b.png"_s);
    // The callback refers to a local counter, so it must not outlive this test.
    NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(SettingsTest, InitializationIsDueByAgeOrVersion)
{
    markLaunchedBefore();
    // A pinned clock: ages one second short of the limit must not drift past it.
    auto clock = std::make_shared<ManualClock>();
    Clock::setCurrent(clock);
    Settings &settings = Settings::sharedInstance();
    // No initialisation has been recorded yet, which counts as due.
    EXPECT_TRUE(settings.needInitializeSettingsRequest());
    const double now = clock->secondsSinceEpoch();
    const struct
    {
        double age;
        bool sameVersion;
        // A day has 86400 seconds: an age of 86399 is not due, 86460 is. The last row is only ten
        // seconds old but was initialised by another client version, which is enough by itself.
        bool due;
    } cases[] = {{10, true, false}, {86399, true, false}, {86460, true, true}, {10, false, true}};
    for (const auto &c : cases) {
        // Storing the time also records the current client version, as the next line checks. The
        // foreign version therefore has to be set afterwards, or it would be overwritten.
        settings.setLastInitializeSettingsTime(now - c.age);
        EXPECT_EQ(settings.lastInitializedClientVersion(), settings.clientVersion());
        if (!c.sameVersion)
            settings.setLastInitializedClientVersion(u"0.9"_s);
        EXPECT_EQ(settings.needInitializeSettingsRequest(), c.due) << c.age;
    }
}

TEST_F(SettingsTest, TimesFollowTheApplicationsClock)
{
    markLaunchedBefore();
    auto clock = std::make_shared<ManualClock>();
    Clock::setCurrent(clock);
    Settings &settings = Settings::sharedInstance();

    settings.setDeltaServerTimeClientTime(-90.5);
    // The difference is added to the local time: -90.5 seconds become -90500 milliseconds, so the
    // half second must not be lost.
    EXPECT_EQ(settings.currentServerTime(), clock->now().addMSecs(-90500));
    // QDateTime compares points in time whatever their time zone, so the check above would not
    // notice a local time.
    EXPECT_EQ(settings.currentServerTime().timeSpec(), Qt::UTC);

    settings.setLastInitializeSettingsTime(clock->secondsSinceEpoch());
    EXPECT_FALSE(settings.needInitializeSettingsRequest());
    clock->advance(86400);
    EXPECT_FALSE(settings.needInitializeSettingsRequest()) << "due only after more than a day";
    clock->advance(1);
    EXPECT_TRUE(settings.needInitializeSettingsRequest());
}

TEST_F(SettingsTest, TheDefaultProxyPageHasTheFormTheServerRedirectsTo)
{
    markLaunchedBefore();
    Settings &settings = Settings::sharedInstance();
    // The same pattern that a redirect with a path produces, filled here with the default server
    // and path.
    const QString expected = u"https://%1/%2/facebookproxy.aspx"_s.arg(
        settings.defaultServer(), settings.defaultApplicationPath());
    EXPECT_EQ(settings.facebookProxyUrl(), expected);
    EXPECT_EQ(store().stringForKey(u"facebook_proxy_url"_s), expected) << "stored once read";
    // A path of several parts goes in with its slash unchanged.
    EXPECT_EQ(Configuration::facebookProxyUrlForServer(u"api2.example"_s, u"Rest/V2"_s),
              u"https://api2.example/Rest/V2/facebookproxy.aspx"_s);
}

// The conversion happens while the instance is made. Names are matched without regard to case, a
// value that is already a code stays, and one that matches no country is removed.
TEST_F(SettingsTest, FullCountryNamesBecomeCodesAtTheNextStart)
{
    markLaunchedBefore();
    const struct
    {
        const char16_t *stored;
        const char16_t *expected; // nullptr: removed
    } cases[] = {{u"United States", u"US"},
                 {u"united states", u"US"},
                 {u"FR", u"FR"},
                 {u"Atlantis", nullptr}};
    for (const auto &c : cases) {
        // Written straight into the store, as an earlier client would have left it, and followed
        // by a reset so that the next start finds it.
        store().setString(u"country"_s, QString::fromUtf16(c.stored));
        Settings::resetSharedInstanceForTesting();
        const QString country = Settings::sharedInstance().country();
        if (c.expected)
            EXPECT_EQ(country, QString::fromUtf16(c.expected));
        else
            EXPECT_TRUE(country.isNull()) << country.toStdString();
    }
}

TEST_F(SettingsTest, RetiredSignatureIsResetOnlyForTheRetiredClient)
{
    // A bundle whose client name is the retired product's.
    const QString resources = tempPath(u"resources"_s);
    QDir().mkpath(resources + u"/strings"_s);
    // The copied bundle needs the texts too, because the default signature is looked up after the
    // switch to it.
    QFile::copy(Bundle::pathForResource(u"strings/en.json"_s), resources + u"/strings/en.json"_s);
    QVariantMap info = Bundle::infoDictionary();
    // Only the client name differs from the normal bundle, so any change in behaviour must come
    // from it.
    info.insert(u"Client name"_s, u"Zarnik"_s);
    ASSERT_TRUE(PropertyList::writeFile(resources + u"/Info.plist"_s, info));

    markLaunchedBefore();
    const QString retired = u"Sent from www."_s + Configuration::retiredDomainWord() + u".com"_s;
    store().setString(u"signature"_s, retired);
    store().setString(u"pending_signature"_s, retired);
    Settings::resetSharedInstanceForTesting();
    // The first start runs under the normal bundle. It also leaves the retired texts in the store,
    // where the second start finds them.
    EXPECT_EQ(Settings::sharedInstance().signature(), retired) << "another client keeps it";

    // The order matters: the variable names the new folder, the bundle then has to forget the old
    // one, and only after that may Settings be made again and take its client name from it.
    qputenv("KOLVO_RESOURCES", resources.toUtf8());
    Bundle::resetForTesting();
    Settings::resetSharedInstanceForTesting();
    Settings &settings = Settings::sharedInstance();
    EXPECT_EQ(settings.clientName(), u"Zarnik"_s);
    EXPECT_EQ(settings.signature(), Localizer::localizedString(u"default_signature"_s));
    // The pending signature is removed and not replaced; only the active one gets the default
    // text.
    EXPECT_TRUE(settings.pendingSignature().isNull());
}

TEST_F(SettingsTest, OnlyALaterReturnOfTheNetworkQueuesMessageOperations)
{
    markLaunchedBefore();
    auto hooks = std::make_shared<RecordingHooks>();
    // Installed before the instance is made, so that what Settings queues at its start already
    // reaches the counters.
    SettingsOperationHooks::setShared(hooks);
    Settings &settings = Settings::sharedInstance();
    // The first network status arrives through the event loop, so it is still unknown directly
    // after the instance is made.
    EXPECT_FALSE(settings.initialNetworkStatusDetermined());

    // The status at start: a due initialisation, but no receive or send.
    ASSERT_TRUE(waitUntil([&] { return settings.initialNetworkStatusDetermined(); }));
    // Nothing has been initialised yet, so the first status finds the request due. It must not
    // count as a return of the network, hence no message operations.
    EXPECT_EQ(hooks->initializers, 1);
    EXPECT_EQ(hooks->messageOperations, 0);

    // Losing the network must queue nothing; it only prepares the return tested below.
    Reachability::setNetworkStatus(Reachability::NotReachable);
    QCoreApplication::processEvents();
    EXPECT_EQ(hooks->initializers, 1);
    EXPECT_EQ(hooks->messageOperations, 0);

    // Marks the initialisation as just done, so that the return of the network can show the
    // message operations alone. This test runs on the real clock, so the real time is used.
    settings.setLastInitializeSettingsTime(double(QDateTime::currentSecsSinceEpoch()));
    Reachability::setNetworkStatus(Reachability::ReachableViaWWAN);
    ASSERT_TRUE(waitUntil([&] { return hooks->messageOperations == 1; }));
    EXPECT_EQ(hooks->initializers, 1) << "not due any more";
}

TEST_F(SettingsTest, TheDatabaseInfoIsReadOnceAndNeverCreatesTheFile)
{
    markLaunchedBefore();
    Settings &settings = Settings::sharedInstance();
    const QString path = Database::sharedInstance().databasePath();
    // Without a file both values read as zero. Opening an SQLite file normally creates it, so its
    // absence is checked after the reads.
    EXPECT_EQ(settings.dbVersion(), 0.0f);
    EXPECT_EQ(settings.dbCreationUnixTime(), 0);
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(false), 0);
    // The zeros read above are cached in the old instance, so only a new one looks at the file
    // that now exists.
    Settings::resetSharedInstanceForTesting();
    Settings &fresh = Settings::sharedInstance();
    EXPECT_FLOAT_EQ(fresh.dbVersion(), 1.1f);
    // The creation time comes from the real clock a moment earlier, so a few seconds of difference
    // are allowed.
    EXPECT_NEAR(fresh.dbCreationUnixTime(), QDateTime::currentSecsSinceEpoch(), 5);

    // Cached: a change behind its back is not seen; a failed write keeps the cache.
    QFile::remove(path);
    // The file is gone, so this value can only come from the cache.
    EXPECT_FLOAT_EQ(fresh.dbVersion(), 1.1f);
    fresh.setDbVersion(2.0f);
    // The write had no file to go to, so the cache must not take over 2.0; it may follow only a
    // write that succeeded.
    EXPECT_FLOAT_EQ(fresh.dbVersion(), 1.1f);
}
