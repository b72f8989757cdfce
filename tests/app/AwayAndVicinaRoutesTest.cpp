/*
 * Opens screens by URL through the shared navigator and checks which controller class comes up for
 * each route. Before a test the window is shown and the program's screens are mapped with the
 * fixture as their owner, while the network queue is suspended so that what the screens queue does
 * not run. Two tests add a second owner to the URL map, identified by the address of a local
 * variable, and release it before the test ends. The last test hands a push message straight to a
 * controller, without the navigator.
 */
#include "tests/conversations/ConversationScreenFixture.h"

#include "Classes/account/away/AwayDurationSettingsController.h"
#include "Classes/account/away/AwaySettingsController.h"
#include "Classes/account/developer/PushNotificationReliabilityController.h"
#include "Classes/account/developer/ServerSettingsController.h"
#include "Classes/account/settings/LocalDialingCodeSettingsController.h"
#include "Classes/app/ApplicationLaunchComponents.h"
#include "Classes/app/ApplicationURLMap.h"
#include "Classes/app/CustomUrlMap.h"
#include "Classes/compose/ComposeController2.h"
#include "Classes/compose/vicina/VicinaSettingsController.h"
#include "Classes/conversations/launcher/AppLauncherView.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "platform/ui/controls/LauncherButton.h"

// How the away, Vicina, local number and developer screens are reached in the program: the
// launcher, outside links, the compose screen's own hold and the settings menu's holds by name.
class AwayAndVicinaRoutesTest : public ConversationScreenFixture
{
protected:
    void SetUp() override
    {
        ConversationScreenFixture::SetUp();
        NetworkOperation::resetQueueForTesting();
        // Suspended after the reset, so that it applies to the queue the test uses, and before any
        // screen exists that could queue a request.
        NetworkOperation::queue().setSuspended(true);
        shownWindow();
        mapApplicationScreens(this);
    }

    void TearDown() override
    {
        // What still waits in the suspended queue is cancelled before the reset, and both come
        // before the base fixture takes down the screens that queued it.
        NetworkOperation::queue().cancelAllOperations();
        NetworkOperation::resetQueueForTesting();
        ConversationScreenFixture::TearDown();
    }

    // Asked anew at each call, because the waits below poll it until navigation has changed the
    // top screen.
    static ViewController *top() { return Navigator::sharedInstance().topViewController(); }
};

TEST_F(AwayAndVicinaRoutesTest, TheLaunchersTarnelAndTheOutsideLinkOpenTheAwayScreen)
{
    Navigator &navigator = Navigator::sharedInstance();
    auto *features = qobject_cast<FeatureViewController *>(navigator.openURL(u"tt://features"_s));
    ASSERT_NE(features, nullptr);
    ASSERT_TRUE(waitUntil([&] { return features->isViewVisible(); }));
    AppLauncherView *launcher = features->launcherView();
    // The item is found by its URL, so its title and its place in the launcher do not matter here.
    launcher->buttonForItem(launcher->itemWithURL(u"tt://settings/away"_s))->click();
    ASSERT_TRUE(waitUntil([] { return qobject_cast<AwaySettingsController *>(top()); }));
    EXPECT_TRUE(analytics->events().contains(u"Zarnik Feature|Clicked=Tarnel"_s))
        << analytics->events().join(u", "_s).toStdString();
    // Takes the away screen off again, so that the links below are not opened with it already on
    // top.
    top()->navigationController()->popViewControllerAnimated(false);

    // Two spellings of one link: the mapping has to ignore case in the scheme and in the name
    // after it.
    for (const QString &link : {u"kolvo://tarnel"_s, u"KOLVO://Tarnel"_s}) {
        SCOPED_TRACE(link.toStdString());
        const QString url = CustomUrlMap::mapCustomUrl(link);
        EXPECT_EQ(url, u"tt://settings/away"_s);
        EXPECT_NE(qobject_cast<AwaySettingsController *>(navigator.openURL(url)), nullptr);
    }
}

TEST_F(AwayAndVicinaRoutesTest, VicinaStaysMappedForTheLauncherWhenTheComposeScreenLetsGo)
{
    // The compose screen names the class it holds the pattern for; it is this one.
    EXPECT_EQ(ComposeController2::kVicinaSettingsClassName,
              screenClassName<VicinaSettingsController>());
    URLMap &map = Navigator::sharedInstance().urlMap();
    const QString vicina = u"tt://settings/vicina"_s;
    // This one owner is the fixture, which took its hold through mapApplicationScreens in SetUp.
    EXPECT_EQ(map.ownerCount(vicina), 1);
    {
        // Another owner's hold (the compose screen's, the settings menu's), by class name.
        int other = 0;
        // The address of the local is the owner key, so it counts apart from the fixture: the
        // count goes from 1 to 2, and removeURL takes it back to 1, which keeps the pattern
        // mapped.
        map.fromSharedViewController(&other, vicina, ComposeController2::kVicinaSettingsClassName);
        EXPECT_EQ(map.ownerCount(vicina), 2);
        map.removeURL(&other, vicina);
    }
    EXPECT_TRUE(map.isMapped(vicina));

    // The launcher's Vicina item, with sharing off, offers the settings; "Yes" opens them.
    Settings::sharedInstance().setShareMyLocation(false);
    auto *features = qobject_cast<FeatureViewController *>(
        Navigator::sharedInstance().openURL(u"tt://features"_s));
    ASSERT_NE(features, nullptr);
    ASSERT_TRUE(waitUntil([&] { return features->isViewVisible(); }));
    AppLauncherView *launcher = features->launcherView();
    launcher->buttonForItem(launcher->itemWithURL(FeatureViewController::kVicinaItemURL))->click();
    // Read without a wait, so the click itself has to bring up the alert before it returns.
    AlertView *offer = AlertView::visibleAlert();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(offer->pressButtonWithTitle(u"Yes"_s));
    ASSERT_TRUE(waitUntil([] { return qobject_cast<VicinaSettingsController *>(top()); }));
}

TEST_F(AwayAndVicinaRoutesTest, TheMenusSubScreensOpenByClassNameOnceAnOwnerMapsThem)
{
    const struct
    {
        QString pattern;
        QString className;
    } routes[] = {
        {u"tt://settings/local_dialing_code"_s,
         screenClassName<LocalDialingCodeSettingsController>()},
        {u"tt://settings/apns_reliability"_s,
         screenClassName<PushNotificationReliabilityController>()},
        {u"tt://settings/server"_s, screenClassName<ServerSettingsController>()},
        {u"tt://changeAwayDuration"_s, screenClassName<AwayDurationSettingsController>()},
    };
    URLMap &map = Navigator::sharedInstance().urlMap();
    // Its address is the owner key for the four patterns in the table.
    int menu = 0;
    for (const auto &route : routes) {
        SCOPED_TRACE(route.pattern.toStdString());
        // Nobody holds the pattern until its owner lives.
        EXPECT_FALSE(map.isMapped(route.pattern));
        // The holds add up over the rounds under one owner; each pattern is unmapped before its
        // own round, which shows that mapping one does not map the next.
        map.fromSharedViewController(&menu, route.pattern, route.className);
        ViewController *screen = Navigator::sharedInstance().openURL(route.pattern);
        ASSERT_NE(screen, nullptr);
        // Compares the class of the object that was really made, so a subclass or another screen
        // under the same pattern fails.
        EXPECT_EQ(QString::fromLatin1(screen->metaObject()->className()), route.className);
    }
    // Releases the four holds together while the local is still alive; the shared map outlives
    // this test and must not keep its address as an owner.
    map.removeAllURLs(&menu);
}

TEST_F(AwayAndVicinaRoutesTest, APushArrivingWhileTheCounterIsOnTopGoesToIt)
{
    ApplicationLaunchComponents components;
    EXPECT_EQ(components.screenClasses().pushReliabilityScreen(),
              screenClassName<PushNotificationReliabilityController>());
    // Made directly and not pushed on the navigator; the components get it as the screen that the
    // message is for.
    PushNotificationReliabilityController counter;
    components.pushReliabilityProcessMessage(&counter,
                                             {{u"aps"_s, QVariantMap{{u"alert"_s, u"Ping"_s}}}});
    EXPECT_EQ(counter.count(), 1);
}
