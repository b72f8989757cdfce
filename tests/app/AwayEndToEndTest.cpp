#include "Classes/account/away/AwaySettingsController.h"
#include "Classes/account/away/AwaySettingsDataSource.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/launcher/AppLauncherView.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/ui/controls/LauncherButton.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/navigation/Toolbar.h"
#include "platform/ui/tables/PlatformTable.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/Screenshots.h"

namespace {

// What "get_messages" answers the account from another of its devices (the reply's body).
QByteArray fetchFromOtherDevice(const LocalService &service, const QString &number,
                                const QString &authToken)
{
    class Waiter : public URLRequestDelegate
    {
    public:
        void requestDidFinishLoad(URLRequest *) override { done = true; }
        void didFailLoadWithError(URLRequest *, const NetworkError &) override { done = true; }
        bool done = false;
    } waiter;
    URLRequest request(service.baseUrl() + u"/RestWeb/get_messages.xml"_s, &waiter);
    request.parameters() = {
        {u"teravox_phone_number"_s, number}, {u"auth_token"_s, authToken}, {u"since_id"_s, u"0"_s}};
    EXPECT_TRUE(request.send());
    EXPECT_TRUE(waitUntil([&] { return waiter.done; }));
    return request.responseData();
}

// Away mode from the inbox, through the launcher, against the local service and the real launch.
class AwayEndToEndTest : public LocalLaunchFixture
{
protected:
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        markLaunchedBefore();
        Animation::setDurationsDisabled(true);
        HeaderDataSource::resetSharedInstanceForTesting();
        texting->setIsReady(true);
        addMeAndFriend();
        Settings &settings = Settings::sharedInstance();
        settings.setHeaderInterstitials({});
        settings.setFeatureInterstitials({});
        settings.setAway(false);
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"away-test-device"_s, kMe, kMyToken));
    }

    static ViewController *topScreen() { return Navigator::sharedInstance().topViewController(); }

    static void shot(const QString &name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(), name));
    }

    // The Back button of the navigation bar the top screen is in.
    static void pressBack()
    {
        ViewController *top = topScreen();
        ASSERT_TRUE(top && top->navigationController());
        QToolButton *back = top->navigationController()->navigationBar()->backButton();
        ASSERT_TRUE(back);
        tap(back);
        QCoreApplication::processEvents();
    }

    // A finger on the middle of a table row.
    static void tapRow(TableView *table, const IndexPath &path)
    {
        table->scrollToRowAtIndexPath(path, TableView::ScrollPosition::Middle, false);
        const QRect row = table->rectForRowAtIndexPath(path).translated(-table->contentOffset());
        QWidget *target = table->childAt(row.center());
        ASSERT_TRUE(target);
        const QPoint at = target->mapFrom(table, row.center());
        pressMouse(target, at);
        releaseMouse(target, at);
    }
};

TEST_F(AwayEndToEndTest, TheLaunchersTarnelTurnsAwayModeOnWithAPresetAndTheServiceHasIt)
{
    ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    Settings &settings = Settings::sharedInstance();
    // Becoming active loads the service's settings, and the presets with them.
    delegate->applicationDidBecomeActive();
    ASSERT_TRUE(waitUntil(
        [&] { return !settings.getInitializedSettingForKey(u"AwayMessages"_s).isEmpty(); }, 15000));
    QPointer<HeaderControllerExt> inbox = qobject_cast<HeaderControllerExt *>(topScreen());
    ASSERT_TRUE(inbox);

    // Inbox -> launcher.
    auto *toolbar = qobject_cast<Toolbar *>(inbox->leftContainer()->customView());
    ASSERT_TRUE(toolbar);
    tap(toolbar->widgetForItem(inbox->featuresButton()));
    ASSERT_TRUE(waitUntil([] {
        auto *launcher = qobject_cast<FeatureViewController *>(topScreen());
        return launcher && launcher->isViewVisible();
    }));
    auto *launcher = qobject_cast<FeatureViewController *>(topScreen());
    AppLauncherView *launcherView = launcher->launcherView();

    // Launcher -> Tarnel.
    tap(launcherView->buttonForItem(launcherView->itemWithURL(u"tt://settings/away"_s)));
    ASSERT_TRUE(waitUntil([] {
        auto *away = qobject_cast<AwaySettingsController *>(topScreen());
        return away && away->isViewVisible();
    }));
    auto *away = qobject_cast<AwaySettingsController *>(topScreen());
    tap(away->awayDataSource()->awaySwitchItem()->switchControl());
    ASSERT_TRUE(settings.away());
    TableView *table = away->tableView();
    ASSERT_EQ(table->numberOfSections(), 3);
    // The service's first preset.
    tapRow(table, {1, 0});
    EXPECT_EQ(settings.awayMessageKey(), u"In a meeting"_s);
    shot(u"e2e-away-preset"_s);

    // Nothing has gone to the service before the screen is left.
    EXPECT_NE(service.storedProfile(kMe).value(u"is_away"_s), u"true"_s);
    pressBack();
    ASSERT_TRUE(
        waitUntil([&] { return service.storedProfile(kMe).value(u"is_away"_s) == u"true"_s; }));
    const QMap<QString, QString> profile = service.storedProfile(kMe);
    EXPECT_EQ(profile.value(u"away_message_text"_s),
              u"I am in a meeting and will write back soon."_s);
    EXPECT_EQ(profile.value(u"away_message_key"_s), u"In a meeting"_s);
    // The account's devices hear from the service that it is away.
    EXPECT_TRUE(fetchFromOtherDevice(service, kMe, kMyToken).contains("<is_away>true</is_away>"));

    // Back in the inbox the user is not asked at once to switch it off again; the next time is.
    pressBack();
    ASSERT_TRUE(waitUntil([&] { return inbox && inbox->isViewVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    shot(u"e2e-away-inbox"_s);
}

} // namespace
