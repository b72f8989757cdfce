/*
 * Checks how ad networks and interstitial lists given to the local service come out in the
 * client's settings. A test configures the service first, then loadSettings() adds an account,
 * starts the service, signs in and runs the settings operation. The checks read the Settings
 * singleton, which that operation has filled.
 */
#include "LocalAccountFixture.h"

#include "Classes/shell/sync/SettingsInitializer.h"

#include <QFile>

#include <gtest/gtest.h>

// What the local service's settings say about ads, through the client's own settings operation.
class LocalAdsServiceTest : public LocalAccountFixture
{
protected:
    // The account's settings loaded as the application loads them.
    void loadSettings()
    {
        const QString number = u"+15550001111"_s;
        service.addAccount({number, u"token"_s, {}});
        // An ASSERT inside startAs() leaves only startAs(), so this wrapper is what stops the load
        // when the service fails to start.
        ASSERT_NO_FATAL_FAILURE(startAs(number, u"token"_s));
        SettingsInitializer::settingsInitializer()->main();
        drain();
    }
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
    // The two names of the file's JSON array arrive as one text joined with a comma, in the file's
    // order.
    EXPECT_EQ(settings.getInitializedSettingForKey(u"header_interstitials"_s),
              u"header-1,header-2"_s);
    EXPECT_EQ(settings.getInitializedSettingForKey(u"feature_interstitials"_s), u"feature-1"_s);
}

TEST_F(LocalAdsServiceTest, WithoutListsTheSettingsCarryNone)
{
    ASSERT_NO_FATAL_FAILURE(loadSettings());
    const Settings &settings = Settings::sharedInstance();
    // With no accounts file the service names two networks; in the test above, the file's
    // "mobclix" replaced both.
    EXPECT_EQ(settings.getInitializedSettingForKey(u"AdNetworks"_s), u"smaato,mobclix"_s);
    // A key that isn't in the map gives a null value, which is how a list that was never sent is
    // recognised.
    EXPECT_TRUE(settings.initializedSettings().value(u"header_interstitials"_s).isNull());
    EXPECT_TRUE(settings.initializedSettings().value(u"feature_interstitials"_s).isNull());
}
