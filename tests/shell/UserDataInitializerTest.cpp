/*
 * Runs the profile fetch against the fake service and checks what its reply leaves in the shared
 * Settings. Each test hands a reply body to runFetch, which queues it and runs the operation to
 * its end, then reads the settings or counts the requests. The fixture's SetUp supplies the
 * pairing the operation needs; the last test takes it away one parameter at a time.
 */
#include "Classes/shell/sync/UserDataInitializer.h"
#include "UserDataServiceFixture.h"

namespace {
// A literal: the class constant may not be made yet when this one is.
const QString kUserDataInitializerMethod = u"get_user_data"_s;
} // namespace

class UserDataInitializerTest : public UserDataServiceFixture
{
protected:
    // The reply has to be queued before main() asks for it. The tests read the settings right
    // after this returns, so they rely on main() having handled the reply by then.
    void runFetch(const QByteArray &replyInner)
    {
        reply(kUserDataInitializerMethod, replyInner);
        UserDataInitializer::userDataInitializer()->main();
    }
};

TEST_F(UserDataInitializerTest, ReplyValuesAreStored)
{
    // Some values differ on purpose from the form they are stored in: TRUE and true must both be
    // read as on, and the birth date has blanks around it and single digits, so 1/2/1990 has to
    // end as 01/02/1990.
    runFetch("<first_name>Ann</first_name><last_name>Lee</last_name><gender>F</gender>"
             "<country>US</country><zip_code>02139</zip_code><preferred_unit>km</preferred_unit>"
             "<preview_mode>TRUE</preview_mode><is_away>true</is_away>"
             "<away_message_key>busy</away_message_key><away_message_text>Out</away_message_text>"
             "<away_duration>60</away_duration><away_until>later</away_until>"
             "<birth_date> 1/2/1990 </birth_date><email_address>a@b.com</email_address>");
    ASSERT_EQ(sentCount(kUserDataInitializerMethod), 1);
    EXPECT_TRUE(lastFields(kUserDataInitializerMethod).isEmpty());
    Settings &s = Settings::sharedInstance();
    EXPECT_EQ(s.firstName(), u"Ann"_s);
    EXPECT_EQ(s.lastName(), u"Lee"_s);
    EXPECT_EQ(s.gender(), u"F"_s);
    EXPECT_EQ(s.country(), u"US"_s);
    EXPECT_EQ(s.zipcode(), u"02139"_s);
    EXPECT_EQ(s.distanceUnitOfMeasure(), u"km"_s);
    EXPECT_TRUE(s.previewMode());
    EXPECT_TRUE(s.away());
    EXPECT_EQ(s.awayMessageKey(), u"busy"_s);
    EXPECT_EQ(s.awayMessageText(), u"Out"_s);
    EXPECT_EQ(s.awayDuration(), u"60"_s);
    EXPECT_EQ(s.awayUntil(), u"later"_s);
    EXPECT_EQ(s.birthdate(), u"01/02/1990"_s);
    EXPECT_EQ(s.email(), u"a@b.com"_s);
}

TEST_F(UserDataInitializerTest, EmptyUnreadableAndErrorRepliesChangeNothing)
{
    Settings &s = Settings::sharedInstance();
    s.setFirstName(u"Kept"_s);
    s.setBirthdate(u"05/06/1970"_s);
    s.setPreviewMode(true);
    s.setAway(false);
    // The first body has an empty name, a month 13 and two flags that are neither true nor false;
    // the second has a date in another order; the third has a usable name beside an error, which
    // must win.
    const QList<QByteArray> replies = {
        "<first_name/><birth_date>13/40/1990</birth_date><preview_mode>yes</preview_mode>"
        "<is_away>1</is_away>",
        "<birth_date>1990-01-02</birth_date>",
        "<error><id>x</id><message>m</message></error><first_name>Other</first_name>",
    };
    for (const QByteArray &body : replies) {
        SCOPED_TRACE(body.toStdString());
        runFetch(body);
        EXPECT_EQ(s.firstName(), u"Kept"_s);
        EXPECT_EQ(s.birthdate(), u"05/06/1970"_s);
        EXPECT_TRUE(s.previewMode());
        EXPECT_FALSE(s.away());
    }
    // Shows that the flag can be switched off by a reply, so its staying on above was a refusal of
    // "yes" and not a value that is never written.
    runFetch("<preview_mode>False</preview_mode>");
    EXPECT_FALSE(s.previewMode());
}

TEST_F(UserDataInitializerTest, UnpairedDeviceSendsNothing)
{
    for (const QString &missing : {Settings::kTeravoxAuthTokenKey, Settings::kTeravoxPhoneNumberKey,
                                   Settings::kPushNotificationTokenKey}) {
        SCOPED_TRACE(missing.toStdString());
        // All three are set again in each round because the round before removed one; exactly one
        // is absent when the fetch runs.
        ApiRequest::setDefaultParameter(Settings::kTeravoxAuthTokenKey, u"auth-token"_s);
        ApiRequest::setDefaultParameter(Settings::kTeravoxPhoneNumberKey, u"+15550001111"_s);
        ApiRequest::setDefaultParameter(Settings::kPushNotificationTokenKey, u"push-token"_s);
        ApiRequest::removeDefaultParameter(missing);
        runFetch("<first_name>Ann</first_name>");
        EXPECT_EQ(sentCount(kUserDataInitializerMethod), 0);
    }
}
