#include "tests/shell/ShellFixture.h"

#include "Classes/shell/welcome/WelcomeViewController.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/PlatformUi.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/localservice/LocalService.h"

#include <QDir>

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
