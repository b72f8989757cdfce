#include "tests/shell/ShellFixture.h"

#include "Classes/app/AppDelegate.h"
#include "Classes/app/ApplicationHooks.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/shell/welcome/WelcomeViewController.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/WebSocketPushService.h"
#include "platform/ui/PlatformUi.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/localservice/LocalService.h"

#include <QDir>
#include <QTcpServer>

#include <gtest/gtest.h>

// The welcome screen against the local service that ./run.sh starts.
class WelcomePairingTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        markLaunchedBefore();
        Animation::setDurationsDisabled(true);
        resetScreens();
        scheduler = std::make_shared<ManualScheduler>();
        Scheduler::setShared(scheduler);
        // The shipped accounts file, beside the fixtures folder in the source tree.
        ASSERT_TRUE(service.addAccountsFromFile(
            QDir(FakeService::fixturesPath())
                .filePath(u"../../tools/localservice/accounts.json"_s)));
        ASSERT_TRUE(service.start(authority.serverIdentity()));
        Settings &settings = Settings::sharedInstance();
        settings.setDefaultServer(u"127.0.0.1:%1"_s.arg(service.port()));
        settings.setDefaultApplicationPath(u"RestWeb"_s);
        settings.setEncodedPushNotificationToken(u"ABCDEF"_s);
    }

    void TearDown() override
    {
        screen.reset();
        EngineHooks::setShared(nullptr);
        RetrieverHooks::setShared(nullptr);
        service.stop();
        Scheduler::resetShared();
        resetScreens();
        ShellFixture::TearDown();
    }

    TrustedAuthority authority;
    LocalService service;
    std::shared_ptr<ManualScheduler> scheduler;
    std::unique_ptr<WelcomeViewController> screen;
};

TEST_F(WelcomePairingTest, RefusedVersionOffersTheUpdate)
{
    service.refuseClientVersion(u"0.9"_s);
    ApiRequest::setDefaultParameter(u"client_version"_s, u"0.9"_s);
    screen = std::make_unique<WelcomeViewController>();
    screen->view();
    screen->startUp();
    ASSERT_TRUE(waitUntil([&] { return screen->currentPanel() == screen->errorPanel(); }));
    EXPECT_TRUE(screen->updateButton()->isVisibleTo(screen->errorPanel()));
    EXPECT_FALSE(screen->tapWhenDoneButton()->isVisibleTo(screen->errorPanel()));
    EXPECT_FALSE(screen->tryAgainButton()->isVisibleTo(screen->errorPanel()));
    saveScreenshot(screen->view()->grab().toImage(), u"welcome-version-refused"_s);
}

TEST_F(WelcomePairingTest, RegistrationWithoutAnIssuedTokenIsRefused)
{
    screen = std::make_unique<WelcomeViewController>();
    screen->view();
    Settings::sharedInstance().setTeravoxAuthToken(u"guessed"_s);
    ApiRequest::setDefaultParameter(u"auth_token"_s, u"guessed"_s);
    screen->registerDeviceWithUsername(u"+15550000001"_s, u"demo-pass-1"_s, QString());
    ASSERT_TRUE(waitUntil([&] { return screen->currentPanel() == screen->errorPanel(); }));
    EXPECT_TRUE(Settings::sharedInstance().teravoxPhoneNumber().isEmpty());
}

// The welcome screen asks the application's own push channel whether pushes are on: when the
// auth token never comes, a channel that is up points at the service (TRY AGAIN), a channel that
// cannot reach the service points at the switched-off pushes (TAP WHEN DONE).
TEST_F(WelcomePairingTest, TheAuthErrorFollowsThePushChannelsState)
{
    // A port that refuses: listened on, then closed.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusingPort = closed.serverPort();
    closed.close();

    struct Case
    {
        const char *name;
        bool reachable;
    };
    for (const Case &c : {Case{"channel up", true}, Case{"channel cannot connect", false}}) {
        SCOPED_TRACE(c.name);
        WebSocketPushService::Options options;
        options.url = c.reachable ? QUrl(service.push().url())
                                  : QUrl(u"wss://127.0.0.1:%1/push"_s.arg(refusingPort));
        options.deviceId = u"welcome-push-device"_s;
        WebSocketPushService push(options);
        SignalRecorder registered(&push, &PushNotificationService::registered);
        SignalRecorder lost(&push, &WebSocketPushService::connectionLost);
        push.registerForRemoteNotifications(AppDelegate::kRemoteNotificationTypeMask);
        ASSERT_TRUE(waitUntil([&] { return c.reachable ? !registered.isEmpty() : !lost.isEmpty(); },
                              10000));
        // The delegate is made once the channel has answered, so that its token does not replace
        // the device token this test pairs with (the auth token goes to that one, not here).
        AppDelegate delegate(&push);
        bindLaunchHooks(&delegate);

        screen = std::make_unique<WelcomeViewController>();
        screen->view();
        screen->startUp();
        ASSERT_TRUE(waitUntil([&] { return !screen->publicAuthToken().isEmpty(); }));
        scheduler->advance(WelcomeViewController::kAuthTokenTimeout);
        ASSERT_TRUE(waitUntil([&] { return screen->currentPanel() == screen->errorPanel(); }));

        EXPECT_EQ(screen->tapWhenDoneButton()->isVisibleTo(screen->errorPanel()), !c.reachable);
        EXPECT_EQ(screen->tryAgainButton()->isVisibleTo(screen->errorPanel()), c.reachable);
        EXPECT_EQ(screen->errorHtml().contains(u"Enable Push Notifications"_s), !c.reachable);
        saveScreenshot(screen->view()->grab().toImage(), c.reachable
                                                             ? u"welcome-auth-error-push-on"_s
                                                             : u"welcome-auth-error-push-off"_s);
        screen.reset();
    }
}
