#include "Classes/account/settings/SettingsController.h"
#include "Classes/conversations/SendBar.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/conversations/thread/BubbleLayout.h"
#include "Classes/shell/ads/NetworkAdView.h"
#include "Classes/shell/ads/QzAdManager.h"
#include "Classes/shell/ads/QzMobclixAdView.h"
#include "Classes/shell/ads/SmaatoAdView.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/services/AdNetworkSdk.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/tables/TableControlItem.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/TableTestSupport.h"

namespace {

// The real launch against the local service, with "AdNetworks" "smaato,mobclix" and the first
// network answering "no fill". Time moves only through the manual scheduler, so the ad manager's
// 30 s checks and the banners' refreshes run on their own timers as the test moves the clock.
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
        Scheduler::setShared(scheduler);
        texting->setIsReady(true);
        addMeAndFriend();
        service.setAdNetworks(u"smaato,mobclix"_s);
        service.setAdMode(u"smaato"_s, LocalService::AdMode::NoFill);
        // What an earlier launch stored of the service's settings.
        Settings::sharedInstance().setInitializedSettings(
            {{QzAdManager::kAdNetworksSetting, u"smaato,mobclix"_s}});
    }

    void resetSharedState() override
    {
        QzAdManager::resetSharedInstanceForTesting();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AdNetworkSdk::resetForTesting();
        qunsetenv("KOLVO_AD_SERVER");
        BubbleHeightCache::resetForTesting();
        Scheduler::resetShared();
        Clock::resetCurrent();
    }

    void launchPaired()
    {
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"ads-test-device"_s, kMe, kMyToken));
        qputenv("KOLVO_AD_SERVER", u"127.0.0.1:%1"_s.arg(service.port()).toUtf8());
        ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
        delegate->applicationDidBecomeActive();
        scheduler->advance(2.0);
        ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
    }

    // The service's settings loaded once more, as when a day has passed since the last load.
    void reloadServiceSettings()
    {
        Settings &settings = Settings::sharedInstance();
        settings.setLastInitializeSettingsTime(0);
        delegate->applicationDidBecomeActive();
        ASSERT_TRUE(pumpUntil([&] {
            return settings.lastInitializeSettingsTime() > 0 &&
                   NetworkOperation::queue().operationCount() == 0;
        }));
        QCoreApplication::processEvents();
    }

    // Waits for `done`, running meanwhile what the scheduler has due now (a banner's first load,
    // a relayout), but never moving its time.
    bool pumpUntil(const std::function<bool()> &done)
    {
        return waitUntil([&] {
            scheduler->advance(0.0);
            return done();
        });
    }

    // Whether a banner of any screen waits for its network.
    static bool aBannerIsLoading()
    {
        for (const auto *view :
             Application::sharedInstance().window().findChildren<NetworkAdView *>())
            if (view->bannerClient()->isLoading())
                return true;
        return false;
    }

    // One turn of the manager's status check: 30 s on the scheduler, then the banner requests
    // those 30 s started have their answers.
    void nextStatusCheck()
    {
        ASSERT_TRUE(QzAdManager::sharedInstance().isStatusCheckPending());
        scheduler->advance(QzAdManager::kStatusCheckInterval);
        ASSERT_TRUE(pumpUntil([] { return !aBannerIsLoading(); }));
        QCoreApplication::processEvents();
    }

    template <typename View> static View *loadedBanner(BannerSlot *slot)
    {
        auto *banner = qobject_cast<View *>(slot->qzAdBanner());
        return banner && banner->bannerLoaded() ? banner : nullptr;
    }

    static ViewController *topScreen() { return Navigator::sharedInstance().topViewController(); }

    static void shot(const QString &name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(), name));
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
};

TEST_F(AdsEndToEndTest, ANoFillNetworkIsLeftAndTheNextOnesBannerShortensEveryScreen)
{
    ASSERT_NO_FATAL_FAILURE(launchPaired());
    QPointer<HeaderControllerExt> inbox = qobject_cast<HeaderControllerExt *>(topScreen());
    ASSERT_TRUE(inbox);
    QzAdManager &manager = QzAdManager::sharedInstance();
    EXPECT_EQ(manager.adProviders(), (QStringList{u"smaato"_s, u"mobclix"_s}));

    // The first network answers "no fill": the banner waits below, the table keeps its height.
    ASSERT_TRUE(pumpUntil([&] { return inbox->adSlot() && inbox->adSlot()->qzAdBanner(); }));
    EXPECT_TRUE(qobject_cast<SmaatoAdView *>(inbox->adSlot()->qzAdBanner()));
    ASSERT_TRUE(pumpUntil([&] { return manager.providerLastResponse().has_value(); }));
    const int height = inbox->view()->height();
    EXPECT_FALSE(inbox->adSlot()->qzAdBanner()->bannerLoaded());
    EXPECT_EQ(inbox->tableView()->height(), height);
    EXPECT_EQ(inbox->adSlot()->qzAdBanner()->geometry().top(), height);
    EXPECT_GE(service.adRequestCount(u"smaato"_s), 1);
    shot(u"ads-inbox-parked"_s);

    // The manager's own checks, every 30 s, leave the network that keeps failing; the slot renews
    // with the next network's banner.
    int checks = 0;
    while (manager.currentProvider() == u"smaato"_s && checks < 4) {
        ASSERT_NO_FATAL_FAILURE(nextStatusCheck());
        ++checks;
    }
    EXPECT_EQ(manager.currentProvider(), u"mobclix"_s);
    EXPECT_LE(checks, 3) << "three answers of no fill are a failing network";
    EXPECT_GE(service.adRequestCount(u"smaato"_s), 3);
    const double failedOverAt = scheduler->now();
    ASSERT_TRUE(pumpUntil([&] { return loadedBanner<QzMobclixAdView>(inbox->adSlot()); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(inbox->tableView()->height(), height - 50);
    EXPECT_EQ(inbox->adSlot()->qzAdBanner()->geometry(), QRect(0, height - 50, 320, 50));
    EXPECT_TRUE(AdNetworkSdk::mobclix().isStarted());
    shot(u"ads-inbox-banner"_s);

    // The launcher carries the same network's banner along its bottom.
    auto *launcher = qobject_cast<FeatureViewController *>(
        Navigator::sharedInstance().openURL(u"tt://features"_s));
    ASSERT_TRUE(launcher);
    ASSERT_TRUE(pumpUntil([&] {
        return launcher->isViewVisible() && loadedBanner<QzMobclixAdView>(launcher->adSlot());
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(launcher->launcherView()->height(), launcher->view()->height() - 50);
    shot(u"ads-launcher-banner"_s);
    launcher->navigationController()->popViewControllerAnimated(false);

    // An open thread shows its banner under the send bar.
    ASSERT_TRUE(sendFromOtherDevice(service, kFriend, kFriendToken, kMe, u"Lunch?"_s)
                    .contains("delivered"));
    ASSERT_TRUE(
        pumpUntil([] { return HeaderDataSource::sharedInstance().allItems().size() == 1; }));
    const int thread = HeaderDataSource::sharedInstance().allItems().first()->threadId();
    QPointer<BubbleController> screen = qobject_cast<BubbleController *>(
        Navigator::sharedInstance().openURL(u"tt://thread/%1"_s.arg(thread)));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(pumpUntil([&] {
        return screen->isViewVisible() && loadedBanner<QzMobclixAdView>(screen->adSlot());
    }));
    scheduler->advance(SendBar::kRelayoutDelay);
    QCoreApplication::processEvents();
    const int threadHeight = screen->view()->height();
    EXPECT_EQ(screen->adSlot()->qzAdBanner()->geometry(), QRect(0, threadHeight - 50, 320, 50));
    EXPECT_EQ(screen->sendBar()->geometry().bottom() + 1, threadHeight - 50);
    shot(u"ads-thread-banner"_s);

    // Three minutes on the backup network: the checks go back to the first, whose "no fill"
    // parks the thread's banner again and gives the send bar the bottom edge.
    while (manager.currentProvider() == u"mobclix"_s &&
           scheduler->now() - failedOverAt < QzAdManager::kBackupInterval + 60.0)
        ASSERT_NO_FATAL_FAILURE(nextStatusCheck());
    EXPECT_EQ(manager.currentProvider(), u"smaato"_s);
    EXPECT_GE(scheduler->now() - failedOverAt, QzAdManager::kBackupInterval);
    EXPECT_LT(scheduler->now() - failedOverAt,
              QzAdManager::kBackupInterval + QzAdManager::kStatusCheckInterval);
    ASSERT_TRUE(pumpUntil([&] {
        auto *banner = qobject_cast<SmaatoAdView *>(screen->adSlot()->qzAdBanner());
        return banner && !aBannerIsLoading() && !banner->bannerLoaded();
    }));
    scheduler->advance(SendBar::kRelayoutDelay);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->adSlot()->qzAdBanner()->geometry().top(), threadHeight);
    EXPECT_EQ(screen->sendBar()->geometry().bottom() + 1, threadHeight);
    ASSERT_TRUE(inbox);
    EXPECT_TRUE(qobject_cast<SmaatoAdView *>(inbox->adSlot()->qzAdBanner()));
    EXPECT_EQ(inbox->tableView()->height(), height);

    // The network fills again; Hide Ads in the settings menu then removes every banner at once.
    service.setAdMode(u"smaato"_s, LocalService::AdMode::Fill);
    scheduler->advance(60.0);
    ASSERT_TRUE(pumpUntil([&] {
        return screen->adSlot()->qzAdBanner() && screen->adSlot()->qzAdBanner()->bannerLoaded();
    }));
    QPointer<SettingsController> menu = qobject_cast<SettingsController *>(
        Navigator::sharedInstance().openURL(SettingsController::kURL));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil([&] { return menu->isViewVisible(); }));
    Switch *hideAds = touch::switchOfRow(menu, u"Hide Ads"_s);
    ASSERT_NE(hideAds, nullptr);
    EXPECT_FALSE(hideAds->isOn());
    touch::tapWidget(hideAds);
    EXPECT_TRUE(Settings::sharedInstance().hideAdsToggle());
    ASSERT_TRUE(pumpUntil([&] { return !screen->adSlot()->isBuilt(); }));
    ASSERT_TRUE(pumpUntil([&] { return inbox && !inbox->adSlot()->isBuilt(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Application::sharedInstance().window().findChildren<QzAdView *>().size(), 0);
    menu->navigationController()->popViewControllerAnimated(false);
    ASSERT_TRUE(pumpUntil([&] { return screen->isViewVisible(); }));
    scheduler->advance(SendBar::kRelayoutDelay);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->sendBar()->geometry().bottom() + 1, threadHeight);
    EXPECT_EQ(Application::sharedInstance().window().findChildren<QzAdView *>().size(), 0);
    shot(u"ads-thread-hidden"_s);
}

TEST_F(AdsEndToEndTest, TheServicesInterstitialsShowOnceEachAndAClickDismissesThem)
{
    ASSERT_NO_FATAL_FAILURE(launchPaired());
    Settings &settings = Settings::sharedInstance();
    QPointer<HeaderControllerExt> inbox = qobject_cast<HeaderControllerExt *>(topScreen());
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->interstitial(), nullptr);

    // The service starts listing pictures; the next load of its settings brings the lists.
    service.setInterstitials(u"header"_s, {u"header-1"_s});
    service.setInterstitials(u"feature"_s, {u"feature-1"_s});
    ASSERT_NO_FATAL_FAILURE(reloadServiceSettings());
    EXPECT_EQ(settings.headerInterstitials(), QVariantList{u"header-1"_s});
    EXPECT_EQ(settings.featureInterstitials(), QVariantList{u"feature-1"_s});
    EXPECT_EQ(inbox->interstitial(), nullptr);

    // The launcher shows its picture over the whole view; a click takes it away for good.
    auto openLauncher = [&] {
        auto *launcher = qobject_cast<FeatureViewController *>(
            Navigator::sharedInstance().openURL(u"tt://features"_s));
        EXPECT_TRUE(launcher && pumpUntil([&] { return launcher->isViewVisible(); }));
        return launcher;
    };
    auto backToInbox = [&](FeatureViewController *launcher) {
        launcher->navigationController()->popViewControllerAnimated(false);
        return pumpUntil([&] { return inbox && inbox->isViewVisible(); });
    };
    FeatureViewController *launcher = openLauncher();
    ASSERT_TRUE(launcher);
    ASSERT_TRUE(launcher->interstitial());
    EXPECT_EQ(launcher->interstitial()->name(), u"feature-1"_s);
    EXPECT_EQ(launcher->interstitial()->geometry(), launcher->view()->rect());
    EXPECT_FALSE(launcher->interstitial()->picture().isNull());
    shot(u"ads-launcher-interstitial"_s);
    tap(launcher->interstitial());
    EXPECT_EQ(launcher->interstitial(), nullptr);
    EXPECT_TRUE(settings.featureInterstitials().isEmpty());

    // Back in the inbox, its own picture, dismissed the same way.
    ASSERT_TRUE(backToInbox(launcher));
    ASSERT_TRUE(inbox->interstitial());
    EXPECT_EQ(inbox->interstitial()->name(), u"header-1"_s);
    EXPECT_EQ(inbox->interstitial()->geometry(), inbox->view()->rect());
    EXPECT_FALSE(inbox->interstitial()->picture().isNull());
    shot(u"ads-interstitial"_s);
    tap(inbox->interstitial());
    EXPECT_EQ(inbox->interstitial(), nullptr);
    EXPECT_TRUE(settings.headerInterstitials().isEmpty());

    // The service's settings come again with the same lists: what was seen stays seen.
    ASSERT_NO_FATAL_FAILURE(reloadServiceSettings());
    EXPECT_TRUE(settings.headerInterstitials().isEmpty());
    EXPECT_TRUE(settings.featureInterstitials().isEmpty());
    launcher = openLauncher();
    ASSERT_TRUE(launcher);
    EXPECT_EQ(launcher->interstitial(), nullptr);
    ASSERT_TRUE(backToInbox(launcher));
    EXPECT_EQ(inbox->interstitial(), nullptr);
}

} // namespace
