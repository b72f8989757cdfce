/*
 * Checks two answers of the local service as the client receives them: the countries offered for a
 * number, and whether the terms must be accepted again. The first test loads accounts from a JSON
 * file and switches the signed-in account between requests. The second moves one account from
 * stale terms to accepted terms, alternating uploads and initialisations and reading both the
 * service and Settings after each drain().
 */
#include "LocalAccountFixture.h"

#include "Classes/shell/sync/SettingsInitializer.h"
#include "Classes/shell/sync/SettingsUpdater.h"

#include <QFile>

#include <gtest/gtest.h>

// What the local service tells an account about signing up and the terms, through the client's
// own settings operations.
class LocalSignUpServiceTest : public LocalAccountFixture
{
};

TEST_F(LocalSignUpServiceTest, EachAccountOfTheFileHasItsOwnCountriesForANumber)
{
    const QString path = tempPath(u"accounts.json"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"accounts": [
        {"number": "+15550000001", "auth_token": "t1", "number_from_country": "US, GB"},
        {"number": "+15550000002", "auth_token": "t2", "number_from_country": "US"},
        {"number": "+15550000003", "auth_token": "t3"}],
      "number_from_country": "US,GB,DE"})");
    // Closing flushes the buffered text, so the service reads the complete file.
    file.close();
    ASSERT_TRUE(service.addAccountsFromFile(path));
    // The offered text is compared exactly: "US, GB" must keep its space. The third account
    // expects "US" although the list beside the accounts says "US,GB,DE".
    const struct
    {
        QString number, token, offered;
    } cases[] = {
        {u"+15550000001"_s, u"t1"_s, u"US, GB"_s},
        {u"+15550000002"_s, u"t2"_s, u"US"_s},
        // Neither configured nor with a country of its own: the United States.
        {u"+15550000003"_s, u"t3"_s, u"US"_s},
    };
    startAs(cases[0].number, cases[0].token);
    for (const auto &c : cases) {
        Settings &settings = Settings::sharedInstance();
        // The identity lives in two places, Settings and the default request parameters. Both are
        // switched, or a request could still name the previous account.
        settings.setTeravoxPhoneNumber(c.number);
        settings.setTeravoxAuthToken(c.token);
        ApiRequest::setDefaultParameter(Settings::kTeravoxPhoneNumberKey, c.number);
        ApiRequest::setDefaultParameter(Settings::kTeravoxAuthTokenKey, c.token);
        SettingsInitializer::settingsInitializer()->main();
        drain();
        EXPECT_EQ(settings.getInitializedSettingForKey(u"NumberFromCountry"_s), c.offered)
            << c.number.toStdString();
    }
}

TEST_F(LocalSignUpServiceTest, StaleTermsLastUntilAnUploadCarriesTheAcceptance)
{
    const QString number = u"+15550001111"_s;
    service.addAccount({number, u"token"_s, {}});
    service.setTermsStale(number, true);
    startAs(number, u"token"_s);
    Settings &settings = Settings::sharedInstance();
    // Starting from accepted makes the false below the work of the service's reply.
    settings.setTAndCAccepted(true);

    SettingsInitializer::settingsInitializer()->main();
    drain();
    EXPECT_FALSE(settings.tAndCAccepted());

    // An upload without the acceptance leaves the terms stale.
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->main();
    drain();
    EXPECT_TRUE(service.termsStale(number));
    EXPECT_TRUE(service.termsAcceptDate(number).isEmpty());

    settings.setTAndCAccepted(true);
    // This flag marks an acceptance that still has to be uploaded; the first upload ran without
    // the test setting it.
    settings.setPendingTAndCReaccepted(true);
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->main();
    drain();
    EXPECT_FALSE(service.termsStale(number));
    // The month has two digits and the day is unpadded: 5 March 2024 is written "03/5/2024".
    EXPECT_EQ(service.termsAcceptDate(number), QDate::currentDate().toString(u"MM/d/yyyy"_s));
    // A delivered acceptance is no longer pending.
    EXPECT_FALSE(settings.pendingTAndCReaccepted());

    SettingsInitializer::settingsInitializer()->main();
    drain();
    // With the terms no longer stale, a new initialisation leaves the acceptance in place.
    EXPECT_TRUE(settings.tAndCAccepted());
}
