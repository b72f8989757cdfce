/*
 * Drives the ad manager with a manual clock and hand-drained notifications, from reading the
 * "AdNetworks" setting to handing out banners and changing provider. Creating the manager builds
 * its list and starts a status check that comes round every 30 seconds, and that check decides
 * whether to move to another provider. Each test therefore stores its setting before the first
 * call that creates the manager, then advances the clock and looks at the current index. The
 * fixture's counters of starts and renewals show which notifications went out.
 */
#include "AdFixture.h"

#include "Classes/shell/ads/QzMobclixAdView.h"
#include "Classes/shell/ads/SmaatoAdView.h"
#include "Classes/shell/ads/SmaatoIAdView.h"
#include "platform/foundation/Reachability.h"

#include <memory>

namespace {

// One row: the setting's text and the system version go in, the expected provider words come out.
struct ProviderListCase
{
    // Becomes part of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char *name;
    // Null: no "AdNetworks" setting.
    const char *adNetworks;
    // Decides whether "iad" can be used: the rows with 4.3 keep it, those with 3.1.3 do not.
    const char *systemVersion;
    QStringList providers;
};

class QzAdManagerListTest : public AdFixture, public ::testing::WithParamInterface<ProviderListCase>
{
};

TEST_P(QzAdManagerListTest, BuildsTheProviderListFromTheSetting)
{
    const ProviderListCase &c = GetParam();
    // A null leaves the setting absent, which gives the default list. Empty text is a different
    // case and gives a list of one empty word.
    if (c.adNetworks)
        setAdNetworks(QString::fromUtf8(c.adNetworks));
    // The version has to be in place before the manager is created below, since the list depends
    // on it.
    Device::Facts facts = Device::phoneFacts();
    facts.systemVersion = QString::fromLatin1(c.systemVersion);
    Device::current().setFacts(facts);

    EXPECT_EQ(manager().adProviders(), c.providers);
    EXPECT_EQ(manager().currentProviderIndex(), 0);
    // Posts are queued, so the counters are right only after draining. The first build announces a
    // start, not a renewal.
    drainPosts();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(renewals, 0);
    EXPECT_TRUE(manager().isStatusCheckPending());
}

// The text is split at commas and nothing is trimmed, so "iad, smaato" yields "iad" and " smaato"
// with its blank. On 3.1.3 an explicit "iad" turns into "dummy", while the default list just
// leaves it out.
INSTANTIATE_TEST_SUITE_P(
    Lists, QzAdManagerListTest,
    ::testing::Values(
        ProviderListCase{"Absent", nullptr, "4.3", {u"iad"_s, u"smaato"_s}},
        ProviderListCase{"AbsentBeforeFour", nullptr, "3.1.3", {u"smaato"_s}},
        ProviderListCase{"IadBeforeFourIsDummy", "iad", "3.1.3", {u"dummy"_s}},
        ProviderListCase{"EmptyTextIsOneEmptyWord", "", "4.3", {QString()}},
        ProviderListCase{"BlankAfterCommaStays", "iad, smaato", "4.3", {u"iad"_s, u" smaato"_s}},
        ProviderListCase{"TwoNetworks", "smaato,mobclix", "4.3", {u"smaato"_s, u"mobclix"_s}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AdFixture, TheSameSettingAgainChangesNothingAndANewOneStartsOver)
{
    setAdNetworks(u"smaato,mobclix"_s);
    // Two failures stay below the three that cause a move. The count serves as a marker here: it
    // survives as long as the list is not rebuilt.
    manager().logProviderFailure();
    manager().logProviderFailure();
    drainPosts();

    NotificationCenter::defaultCenter().post(u"settings_initializer_refresh"_s);
    drainPosts();
    EXPECT_EQ(renewals, 0);
    EXPECT_EQ(manager().providerFailCount(), 2);

    // The same two words in another order count as a new setting, so the list is rebuilt, the
    // failure count returns to 0 and one renewal is posted.
    setAdNetworks(u"mobclix,smaato"_s);
    NotificationCenter::defaultCenter().post(u"settings_initializer_refresh"_s);
    drainPosts();
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(manager().adProviders(), (QStringList{u"mobclix"_s, u"smaato"_s}));
    EXPECT_EQ(manager().providerFailCount(), 0);
}

struct HandOutCase
{
    const char *word;
    // Null: no banner view.
    const char *viewClass;
};

class QzAdManagerHandOutTest : public AdFixture, public ::testing::WithParamInterface<HandOutCase>
{
};

// Checks which view class each provider word leads to, and the state of a banner that has not
// loaded yet.
TEST_P(QzAdManagerHandOutTest, HandsOutTheViewOfTheCurrentWord)
{
    setAdNetworks(QString::fromUtf8(GetParam().word));
    AdHostTestScreen host;
    QzAdView *view = manager().adViewWithParentFrame(
        QRect(0, 0, 320, 416), Device::Orientation::Portrait, &host, u"header"_s);
    // Asking is what sets this flag, even for words such as "iad" that give no view.
    EXPECT_TRUE(manager().providerViewIssued());
    if (!GetParam().viewClass) {
        EXPECT_EQ(view, nullptr);
        return;
    }
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->metaObject()->className(), GetParam().viewClass);
    EXPECT_EQ(view->delegate(), &host);
    // Parked just below the parent's area, in the network's 320 x 50.
    EXPECT_EQ(view->geometry(), QRect(0, 416, 320, 50));
    EXPECT_EQ(view->getBannerHeightForOrientation(Device::Orientation::LandscapeLeft), 50.0);
    EXPECT_FALSE(view->shouldAnimate());
    EXPECT_FALSE(view->bannerLoaded());
    // Given back while the host, which is the view's delegate, still exists.
    manager().releaseAdView(view);
}

INSTANTIATE_TEST_SUITE_P(Words, QzAdManagerHandOutTest,
                         ::testing::Values(HandOutCase{"smaato", "SmaatoAdView"},
                                           HandOutCase{"smaato-iad", "SmaatoIAdView"},
                                           HandOutCase{"mobclix", "QzMobclixAdView"},
                                           HandOutCase{"iad", nullptr},
                                           HandOutCase{"dummy", nullptr},
                                           HandOutCase{"nexage", nullptr},
                                           HandOutCase{"admob", nullptr}),
                         [](const auto &info) {
                             // Test names may not contain a hyphen, so "smaato-iad" becomes
                             // "smaato_iad".
                             std::string name = info.param.word;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Two provider words share one SDK here. The test asks for a view under each word and checks that
// the SDK was started once, with the user's details as targeting.
TEST_F(AdFixture, TheSmaatoSdkStartsOnceWithTargetingAndTheOtherOnlyWhenAsked)
{
    Settings &settings = Settings::sharedInstance();
    settings.setCountry(u"US"_s);
    settings.setZipcode(u"94110"_s);
    settings.setGender(u"F"_s);
    // 2011-03-13 at the manual clock: 21 years of 365 days and a few days.
    settings.setBirthdate(u"03/1/1990"_s);
    setAdNetworks(u"smaato,smaato-iad"_s);
    AdHostTestScreen host;
    const GeoPosition fix = GeoPosition::at(37.75, -122.41, 1300000000.0);
    shownWindow();
    // A provider that sends no reports is left only while an ad host screen is on top, so the move
    // at 30 seconds below needs this screen.
    Navigator::sharedInstance().openURL(u"tt://adhost"_s);

    // No view has been handed out yet, so the SDK is not started and the position does not reach
    // it.
    manager().updateLocation(fix);
    EXPECT_FALSE(AdNetworkSdk::soma().lastLocation().has_value());

    std::unique_ptr<QzAdView> first(manager().adViewWithParentFrame(
        QRect(0, 0, 320, 416), Device::Orientation::Portrait, &host, u"footer"_s));
    advance(30.0); // the stall check moves to "smaato-iad"
    ASSERT_EQ(manager().currentProvider(), u"smaato-iad"_s);
    std::unique_ptr<QzAdView> second(manager().adViewWithParentFrame(
        QRect(0, 0, 320, 416), Device::Orientation::Portrait, &host, u"footer"_s));

    AdNetworkSdk &soma = AdNetworkSdk::soma();
    EXPECT_EQ(soma.startCount(), 1);
    EXPECT_FALSE(soma.isLoggingEnabled());
    EXPECT_FALSE(soma.locationServicesEnabled());
    // Targeting values are all text: "F" is sent as "female" and the computed age as "21".
    EXPECT_EQ(soma.targeting(), (QVariantMap{{u"country"_s, u"US"_s},
                                             {u"zip"_s, u"94110"_s},
                                             {u"gender"_s, u"female"_s},
                                             {u"age"_s, u"21"_s}}));
    EXPECT_EQ(soma.requestParameters().value(u"publisher_id"_s), Configuration::somaPublisherId());
    EXPECT_EQ(soma.requestParameters().value(u"adspace_id"_s), Configuration::somaAdSpaceId());
    EXPECT_FALSE(AdNetworkSdk::mobclix().isStarted());

    // The same position now reaches the started SDK, with the latitude written to six decimals.
    // The other SDK was never started and gets no update.
    manager().updateLocation(fix);
    EXPECT_EQ(soma.locationUpdateCount(), 1);
    EXPECT_EQ(soma.requestParameters().value(u"lat"_s), u"37.750000"_s);
    EXPECT_EQ(AdNetworkSdk::mobclix().locationUpdateCount(), 0);
}

struct AgeCase
{
    const char *birthdate;
    int age;
};

class QzAdManagerAgeTest : public ::testing::TestWithParam<AgeCase>
{
};

// The age is the number of days divided by 365, rounded down. From 3/14/2010 to this date is 364
// days, which gives 0, while 3/13/2010 is 365 days back and gives 1. Text that is not a date gives
// 0 as well.
TEST_P(QzAdManagerAgeTest, AgeIsWholeYearsOf365Days)
{
    const QDateTime now(QDate(2011, 3, 13), QTime(7, 6, 40), Qt::UTC);
    EXPECT_EQ(QzAdManager::ageForBirthdate(QString::fromLatin1(GetParam().birthdate), now),
              GetParam().age);
}

INSTANTIATE_TEST_SUITE_P(Ages, QzAdManagerAgeTest,
                         ::testing::Values(AgeCase{"03/1/1990", 21}, AgeCase{"3/13/2010", 1},
                                           // 20 by the calendar; five leap days make it 21.
                                           AgeCase{"03/16/1990", 21}, AgeCase{"3/14/2010", 0},
                                           AgeCase{"not a date", 0}, AgeCase{"", 0}));

// Values that cannot be used leave their keys out of the targeting altogether, and the SDK still
// starts.
TEST_F(AdFixture, GenderOtherThanFOrMAndAnUnreadableBirthdateSetNothing)
{
    Settings::sharedInstance().setGender(u"X"_s);
    Settings::sharedInstance().setBirthdate(u"soon"_s);
    setAdNetworks(u"smaato"_s);
    AdHostTestScreen host;
    std::unique_ptr<QzAdView> view(manager().adViewWithParentFrame(
        QRect(0, 0, 320, 416), Device::Orientation::Portrait, &host, u"header"_s));
    EXPECT_TRUE(AdNetworkSdk::soma().isStarted());
    EXPECT_FALSE(AdNetworkSdk::soma().targeting().contains(u"gender"_s));
    EXPECT_FALSE(AdNetworkSdk::soma().targeting().contains(u"age"_s));
}

TEST_F(AdFixture, ThreeFailuresWhileReachableMoveOnAtTheNextCheck)
{
    setAdNetworks(u"smaato,mobclix"_s);
    manager();
    for (int i = 0; i < 3; ++i)
        manager().logProviderFailure();
    advance(29.9);
    EXPECT_EQ(manager().currentProviderIndex(), 0);
    advance(0.1);
    EXPECT_EQ(manager().currentProvider(), u"mobclix"_s);
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(manager().providerFailCount(), 0);
    // The moment of the move is kept, because the return to the first provider is timed from it.
    ASSERT_TRUE(manager().backupStartTime().has_value());
    EXPECT_EQ(*manager().backupStartTime(), clock->now());
}

// Without a network a failure says nothing about the provider, so five of them leave the count at
// 0 and the check at 30 seconds finds no reason to move.
TEST_F(AdFixture, FailuresWhileUnreachableNeverRotate)
{
    setAdNetworks(u"smaato,mobclix"_s);
    Reachability::setNetworkStatus(Reachability::NotReachable);
    for (int i = 0; i < 5; ++i)
        manager().logProviderFailure();
    EXPECT_EQ(manager().providerFailCount(), 0);
    advance(30.0);
    EXPECT_EQ(manager().currentProviderIndex(), 0);
    EXPECT_EQ(renewals, 0);
}

// One row: the screen on top, the age of the last success report and whether a view was asked for,
// with the expected decision.
struct StallCase
{
    const char *name;
    const char *topScreen;
    // Seconds before the check at which the last report came; negative: none.
    double lastReportAge;
    bool viewIssued;
    bool rotates;
};

class QzAdManagerStallTest : public AdFixture, public ::testing::WithParamInterface<StallCase>
{
};

TEST_P(QzAdManagerStallTest, AStalledProviderIsLeftOnlyWithAHostOnTop)
{
    const StallCase &c = GetParam();
    shownWindow();
    Navigator::sharedInstance().openURL(QString::fromLatin1(c.topScreen));
    setAdNetworks(u"smaato,mobclix"_s);
    manager();
    if (c.viewIssued) {
        AdHostTestScreen host;
        // The view is returned at once. Having been asked for one is what matters to the check,
        // not whether the view still exists.
        manager().releaseAdView(manager().adViewWithParentFrame(
            QRect(0, 0, 320, 416), Device::Orientation::Portrait, &host, u"header"_s));
    }
    if (c.lastReportAge >= 0.0) {
        // The check that judges: the first one after the report's age has passed.
        const double checkAt = c.lastReportAge < 30.0 ? 30.0 : 60.0;
        // For an age of 59.9 the report comes at 0.1 seconds and the check at 60 judges it. For
        // 60.0 it comes at 0, so the check at 30 finds it recent enough and the one at 60 does
        // not.
        advance(checkAt - c.lastReportAge);
        manager().logProviderSuccess();
        advance(c.lastReportAge);
    } else {
        advance(30.0);
    }
    EXPECT_EQ(manager().currentProviderIndex(), c.rotates ? 1 : 0);
    EXPECT_EQ(renewals, c.rotates ? 1 : 0);
}

// An age of 60 seconds already counts as stalled, 59.9 does not. With no report at all, a provider
// is left at the first check if a view was issued and a host is on top. If no view was asked for,
// silence is not a stall.
INSTANTIATE_TEST_SUITE_P(
    Stalls, QzAdManagerStallTest,
    ::testing::Values(StallCase{"IssuedNoReportHost", "tt://adhost", -1.0, true, true},
                      StallCase{"IssuedNoReportSettings", "tt://plain", -1.0, true, false},
                      StallCase{"NeverAskedNoReport", "tt://adhost", -1.0, false, false},
                      StallCase{"FreshReport", "tt://adhost", 0.5, true, false},
                      StallCase{"ReportJustUnderSixty", "tt://adhost", 59.9, true, false},
                      StallCase{"ReportSixtyOld", "tt://adhost", 60.0, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// "nexage" is left at 30 seconds without any failure or issued view. The backup then runs for five
// checks, to 180 seconds, and the sixth at 210 seconds is 180 after the move, which brings the
// first provider back.
TEST_F(AdFixture, NexageIsLeftAtTheFirstCheckAndTheFirstComesBackAfterThreeMinutes)
{
    setAdNetworks(u"nexage,smaato"_s);
    manager();
    advance(30.0);
    EXPECT_EQ(manager().currentProvider(), u"smaato"_s);
    EXPECT_EQ(renewals, 1);

    // Healthy on the backup: reports keep coming.
    for (int i = 0; i < 5; ++i) {
        manager().logProviderSuccess();
        advance(30.0);
    }
    // 150 s on the backup so far.
    EXPECT_EQ(manager().currentProviderIndex(), 1);
    manager().logProviderSuccess();
    advance(30.0);
    EXPECT_EQ(manager().currentProviderIndex(), 0);
    EXPECT_EQ(renewals, 2);
}

// Three failures would move a longer list on. With one provider the index stays, no renewal is
// posted and the count ends at 0.
TEST_F(AdFixture, ASingleProviderIsNeverLeftAndPostsNothing)
{
    setAdNetworks(u"smaato"_s);
    for (int i = 0; i < 3; ++i)
        manager().logProviderFailure();
    advance(30.0);
    EXPECT_EQ(manager().currentProviderIndex(), 0);
    EXPECT_EQ(manager().providerFailCount(), 0);
    EXPECT_EQ(renewals, 0);
}

TEST_F(AdFixture, WithAdsHiddenTheCheckKeepsRunningAndNeverRotates)
{
    Settings::sharedInstance().setHideAdsToggle(true);
    // "nexage" would be left at the first check, so staying on it shows that the hidden ads hold
    // the move back.
    setAdNetworks(u"nexage,smaato"_s);
    manager();
    for (int i = 0; i < 4; ++i) {
        advance(30.0);
        // Each check schedules the next one even when it changes nothing, so moves can resume once
        // ads are shown again.
        EXPECT_TRUE(manager().isStatusCheckPending());
    }
    EXPECT_EQ(manager().currentProviderIndex(), 0);
    EXPECT_EQ(renewals, 0);

    Settings::sharedInstance().setHideAdsToggle(false);
    advance(30.0);
    EXPECT_EQ(manager().currentProviderIndex(), 1);
}

TEST_F(AdFixture, CancelledAndBackgroundedChecksDoNotRunUntilStartedAgain)
{
    setAdNetworks(u"nexage,smaato"_s);
    manager().cancelStatusCheck();
    // Three intervals pass. One check would have been enough to leave "nexage", so an unchanged
    // index shows that none ran.
    advance(90.0);
    EXPECT_EQ(manager().currentProviderIndex(), 0);

    // Started again so that the background notification has a running check to stop.
    manager().startStatusCheck();
    NotificationCenter::defaultCenter().post(QzAdManager::kAppBackgroundedNotification);
    advance(90.0);
    EXPECT_EQ(manager().currentProviderIndex(), 0);

    // Returning to the foreground starts the check again, and it runs 30 seconds later.
    NotificationCenter::defaultCenter().post(QzAdManager::kAppForegroundedNotification);
    advance(30.0);
    EXPECT_EQ(manager().currentProviderIndex(), 1);
}

TEST_F(AdFixture, ForceRenewPostsWithoutMovingOrRereading)
{
    setAdNetworks(u"smaato,mobclix"_s);
    manager();
    // Changed without a refresh notification, so the manager keeps the list it built earlier. The
    // forced renewal only posts; it does not read the setting.
    setAdNetworks(u"mobclix"_s);
    manager().forceRenew();
    drainPosts();
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(manager().adProviders(), (QStringList{u"smaato"_s, u"mobclix"_s}));
    EXPECT_EQ(manager().currentProviderIndex(), 0);
    EXPECT_TRUE(manager().isStatusCheckPending());
}

} // namespace
