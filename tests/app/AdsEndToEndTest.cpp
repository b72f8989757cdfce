#include "Classes/conversations/SendBar.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/conversations/thread/BubbleLayout.h"
#include "Classes/shell/ads/QzAdManager.h"
#include "Classes/shell/ads/QzMobclixAdView.h"
#include "Classes/shell/ads/SmaatoAdView.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/ManualClock.h"
#include "platform/services/AdNetworkSdk.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/Screenshots.h"

namespace {

// The real launch against the local service, with "AdNetworks" "smaato,mobclix" and the first
// network answering "no fill".
class AdsEndToEndTest : public LocalLaunchFixture
{
protected:
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        markLaunchedBefore();
        Animation::setDurationsDisabled(true);
        BubbleHeightCache::resetForTesting();
        HeaderDataSource::resetSharedInstanceForTesting();
        QzAdManager::resetSharedInstanceForTesting();
        AdNetworkSdk::resetForTesting();
        Clock::setCurrent(clock);
        texting->setIsReady(true);
        addMeAndFriend();
        service.setAdNetworks(u"smaato,mobclix"_s);
        service.setAdMode(u"smaato"_s, LocalService::AdMode::NoFill);
        Settings::sharedInstance().setInitializedSettings(
            {{QzAdManager::kAdNetworksSetting, u"smaato,mobclix"_s}});
        Settings::sharedInstance().setHeaderInterstitials({});
        Settings::sharedInstance().setFeatureInterstitials({});
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"ads-test-device"_s, kMe, kMyToken));
        qputenv("KOLVO_AD_SERVER", u"127.0.0.1:%1"_s.arg(service.port()).toUtf8());
    }

    void resetSharedState() override
    {
        QzAdManager::resetSharedInstanceForTesting();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AdNetworkSdk::resetForTesting();
        qunsetenv("KOLVO_AD_SERVER");
        BubbleHeightCache::resetForTesting();
        Clock::resetCurrent();
    }

    void launchPaired()
    {
        ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
        delegate->applicationDidBecomeActive();
        clock->advance(2.0);
        ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
    }

    static ViewController *topScreen() { return Navigator::sharedInstance().topViewController(); }

    static void shot(const QString &name)
    {
        EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(), name));
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(AdsEndToEndTest, ANoFillNetworkIsLeftAndTheNextOnesBannerShortensEveryScreen)
{
    ASSERT_NO_FATAL_FAILURE(launchPaired());
    QPointer<HeaderControllerExt> inbox = qobject_cast<HeaderControllerExt *>(topScreen());
    ASSERT_TRUE(inbox);
    QzAdManager &manager = QzAdManager::sharedInstance();
    EXPECT_EQ(manager.adProviders(), (QStringList{u"smaato"_s, u"mobclix"_s}));

    // The first network answers "no fill": the banner waits below, the table keeps its height.
    ASSERT_TRUE(waitUntil([&] { return inbox->adSlot() && inbox->adSlot()->qzAdBanner(); }));
    EXPECT_TRUE(qobject_cast<SmaatoAdView *>(inbox->adSlot()->qzAdBanner()));
    ASSERT_TRUE(waitUntil([&] { return manager.providerLastResponse().has_value(); }));
    const int height = inbox->view()->height();
    EXPECT_FALSE(inbox->adSlot()->qzAdBanner()->bannerLoaded());
    EXPECT_EQ(inbox->tableView()->height(), height);
    EXPECT_EQ(inbox->adSlot()->qzAdBanner()->geometry().top(), height);
    EXPECT_GE(service.adRequestCount(u"smaato"_s), 1);
    shot(u"ads-inbox-parked"_s);

    // A minute without a banner: the manager's next check moves on, and the slot renews.
    clock->advance(QzAdManager::kStallInterval);
    manager.checkProviderStatus();
    EXPECT_EQ(manager.currentProvider(), u"mobclix"_s);
    ASSERT_TRUE(waitUntil([&] {
        auto *banner = qobject_cast<QzMobclixAdView *>(inbox->adSlot()->qzAdBanner());
        return banner && banner->bannerLoaded();
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(inbox->tableView()->height(), height - 50);
    EXPECT_EQ(inbox->adSlot()->qzAdBanner()->geometry(), QRect(0, height - 50, 320, 50));
    EXPECT_TRUE(AdNetworkSdk::mobclix().isStarted());
    shot(u"ads-inbox-banner"_s);

    // The launcher carries the same network's banner along its bottom.
    auto *launcher = qobject_cast<FeatureViewController *>(
        Navigator::sharedInstance().openURL(u"tt://features"_s));
    ASSERT_TRUE(launcher);
    ASSERT_TRUE(waitUntil([&] {
        return launcher->isViewVisible() && launcher->adSlot()->qzAdBanner() &&
               launcher->adSlot()->qzAdBanner()->bannerLoaded();
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(launcher->launcherView()->height(), launcher->view()->height() - 50);
    shot(u"ads-launcher-banner"_s);
    launcher->navigationController()->popViewControllerAnimated(false);

    // An open thread shows its banner below the send bar.
    ASSERT_TRUE(sendFromOtherDevice(service, kFriend, kFriendToken, kMe, u"Lunch?"_s)
                    .contains("delivered"));
    ASSERT_TRUE(
        waitUntil([] { return HeaderDataSource::sharedInstance().allItems().size() == 1; }));
    const int thread = HeaderDataSource::sharedInstance().allItems().first()->threadId();
    auto *screen = qobject_cast<BubbleController *>(
        Navigator::sharedInstance().openURL(u"tt://thread/%1"_s.arg(thread)));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] {
        return screen->isViewVisible() && screen->adSlot()->qzAdBanner() &&
               screen->adSlot()->qzAdBanner()->bannerLoaded();
    }));
    QCoreApplication::processEvents();
    const int threadHeight = screen->view()->height();
    QzAdView *threadBanner = screen->adSlot()->qzAdBanner();
    EXPECT_EQ(threadBanner->geometry(), QRect(0, threadHeight - 50, 320, 50));
    EXPECT_EQ(screen->sendBar()->geometry().bottom() + 1, threadHeight - 50);
    shot(u"ads-thread-banner"_s);

    // Hide Ads: every banner goes at once.
    Settings::sharedInstance().setHideAdsToggle(true);
    manager.forceRenew();
    ASSERT_TRUE(waitUntil([&] { return !screen->adSlot()->isBuilt(); }));
    ASSERT_TRUE(waitUntil([&] { return inbox && !inbox->adSlot()->isBuilt(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Application::sharedInstance().window().findChildren<QzAdView *>().size(), 0);
    EXPECT_EQ(screen->sendBar()->geometry().bottom() + 1, threadHeight);
    shot(u"ads-thread-hidden"_s);
}

TEST_F(AdsEndToEndTest, AnInterstitialShowsOnceAndAClickDismissesIt)
{
    Settings::sharedInstance().setHeaderInterstitials({u"header-1"_s});
    ASSERT_NO_FATAL_FAILURE(launchPaired());
    QPointer<HeaderControllerExt> inbox = qobject_cast<HeaderControllerExt *>(topScreen());
    ASSERT_TRUE(inbox);
    ASSERT_TRUE(waitUntil([&] { return inbox->interstitial() != nullptr; }));
    EXPECT_EQ(inbox->interstitial()->geometry(), inbox->view()->rect());
    EXPECT_TRUE(inbox->interstitial()->isVisible());
    shot(u"ads-interstitial"_s);

    tap(inbox->interstitial());
    EXPECT_EQ(inbox->interstitial(), nullptr);
    EXPECT_TRUE(Settings::sharedInstance().headerInterstitials().isEmpty());

    // Coming back to the inbox shows none again.
    Navigator::sharedInstance().openURL(u"tt://features"_s);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<FeatureViewController *>(topScreen()); }));
    qobject_cast<FeatureViewController *>(topScreen())
        ->navigationController()
        ->popViewControllerAnimated(false);
    ASSERT_TRUE(waitUntil([&] { return inbox->isViewVisible(); }));
    EXPECT_EQ(inbox->interstitial(), nullptr);
}

} // namespace
