#include "tests/shell/ShellFixture.h"

#include "Classes/app/ApplicationHooks.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/settings/SettingsOperationHooks.h"
#include "Classes/shell/sync/SettingsInitializer.h"
#include "Classes/shell/sync/SettingsInitializerHooks.h"
#include "Classes/store/sharing/SocialPoster.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/localservice/LocalService.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

// What the local service's settings say about ads, through the client's own settings operation.
class LocalAdsServiceTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        markLaunchedBefore();
        NetworkOperation::resetQueueForTesting();
        NetworkOperation::queue().setSuspended(true);
        ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(true), 0);
    }

    void TearDown() override
    {
        service.stop();
        NetworkOperation::queue().setSuspended(false);
        NetworkOperation::resetQueueForTesting();
        // What bindApplicationHooks() set, as the launch fixture forgets it.
        EngineHooks::setShared(nullptr);
        RetrieverHooks::setShared(nullptr);
        ScreenHooks::setShared(nullptr);
        SettingsInitializerHooks::setShared(nullptr);
        SocialPoster::setShared(nullptr);
        SettingsOperationHooks::setShared(nullptr);
        ShellFixture::TearDown();
    }

    // The account's settings loaded as the application loads them.
    void loadSettings()
    {
        const QString number = u"+15550001111"_s;
        service.addAccount({number, u"token"_s, {}});
        ASSERT_TRUE(service.start(authority.serverIdentity()));
        Settings &settings = Settings::sharedInstance();
        settings.setDefaultServer(u"127.0.0.1:%1"_s.arg(service.port()));
        settings.setDefaultApplicationPath(u"RestWeb"_s);
        settings.setTeravoxPhoneNumber(number);
        settings.setTeravoxAuthToken(u"token"_s);
        settings.setEncodedPushNotificationToken(u"push-token"_s);
        ApiRequest::setDefaultParameter(Settings::kPushNotificationTokenKey, u"push-token"_s);
        ApiRequest::setDefaultParameter(Settings::kTeravoxPhoneNumberKey, number);
        ApiRequest::setDefaultParameter(Settings::kTeravoxAuthTokenKey, u"token"_s);
        bindApplicationHooks();
        SettingsInitializer::settingsInitializer()->main();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    TrustedAuthority authority;
    LocalService service;
};

TEST_F(LocalAdsServiceTest, TheInterstitialListsComeFromTheAccountsFileAndTheOption)
{
    const QString path = tempPath(u"accounts.json"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"accounts": [], "ad_networks": "mobclix",
                   "interstitials": {"header": ["header-1", "header-2"]}})");
    file.close();
    ASSERT_TRUE(service.addAccountsFromFile(path));
    // The option's form; names that could leave the pictures' folder, or other hosts, are refused.
    EXPECT_TRUE(service.setInterstitialsFromText(u"feature=feature-1"_s));
    EXPECT_FALSE(service.setInterstitialsFromText(u"feature=../x"_s));
    EXPECT_FALSE(service.setInterstitialsFromText(u"thread=a"_s));
    EXPECT_FALSE(service.setInterstitialsFromText(u"header"_s));

    ASSERT_NO_FATAL_FAILURE(loadSettings());
    const Settings &settings = Settings::sharedInstance();
    EXPECT_EQ(settings.getInitializedSettingForKey(u"AdNetworks"_s), u"mobclix"_s);
    EXPECT_EQ(settings.getInitializedSettingForKey(u"header_interstitials"_s),
              u"header-1,header-2"_s);
    EXPECT_EQ(settings.getInitializedSettingForKey(u"feature_interstitials"_s), u"feature-1"_s);
}

TEST_F(LocalAdsServiceTest, WithoutListsTheSettingsCarryNone)
{
    ASSERT_NO_FATAL_FAILURE(loadSettings());
    const Settings &settings = Settings::sharedInstance();
    EXPECT_EQ(settings.getInitializedSettingForKey(u"AdNetworks"_s), u"smaato,mobclix"_s);
    EXPECT_TRUE(settings.initializedSettings().value(u"header_interstitials"_s).isNull());
    EXPECT_TRUE(settings.initializedSettings().value(u"feature_interstitials"_s).isNull());
}
