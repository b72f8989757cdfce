/*
 * Runs one log_data upload at a time against a prepared reply and checks both directions: which
 * form fields went out, and which settings the reply changed. SetUp seeds the shared Settings, a
 * test adjusts them, and runLog sets the reply before it runs the request. A value awaiting
 * confirmation sits in a pending setting beside the current one, and the tests follow how a reply
 * moves or drops it.
 */
#include "Classes/shell/sync/DataLogger.h"
#include "UserDataServiceFixture.h"

namespace {
// A literal: the class constant may not be made yet when this one is.
const QString kDataLoggerMethod = u"log_data"_s;
} // namespace

class DataLoggerTest : public UserDataServiceFixture
{
protected:
    void SetUp() override
    {
        UserDataServiceFixture::SetUp();
        Settings &s = Settings::sharedInstance();
        s.setEmail(u"me@example.com"_s);
        s.setFirstName(u"Ann"_s);
        s.setLastQZError(u"timeout"_s);
        s.setLastAction(u"get_messages"_s);
    }

    void runLog(const QByteArray &replyInner = "")
    {
        // Each request records itself as the last action; start from a known one.
        Settings::sharedInstance().setLastAction(u"get_messages"_s);
        reply(kDataLoggerMethod, replyInner);
        DataLogger::dataLogger()->main();
    }
};

TEST_F(DataLoggerTest, ProfileGoesOnlyOncePaired)
{
    const QString qz = u"{'LastQZError':'timeout', 'LastAction':'get_messages'}"_s;
    // Unset values are still sent, as empty quotes. The whole string is compared, so key order and
    // spacing count.
    const QString formC = u"{'Birthdate':'', 'Gender':'', 'FirstName':'Ann', 'LastName':'', "
                          "'Country':'', 'Zipcode':''}"_s;
    Settings &s = Settings::sharedInstance();

    // Without a token the map must hold qz_data alone, although an email address and first name
    // are set.
    s.setTeravoxAuthToken(QString());
    runLog();
    EXPECT_EQ(lastFields(kDataLoggerMethod), (QMap<QString, QString>{{u"qz_data"_s, qz}}));

    s.setTeravoxAuthToken(u"auth-token"_s);
    runLog();
    EXPECT_EQ(lastFields(kDataLoggerMethod),
              (QMap<QString, QString>{{u"qz_data"_s, qz},
                                      {u"email_address"_s, u"me@example.com"_s},
                                      {u"user_data"_s, formC}}));

    // Form D while re-accepted; the flag belongs to the settings upload.
    s.setPendingTAndCReaccepted(true);
    runLog();
    const QString sent = lastFields(kDataLoggerMethod).value(u"user_data"_s);
    // chopped(1) takes off the closing brace so that the date can follow 'Zipcode':'' as one more
    // key.
    EXPECT_TRUE(sent.startsWith(formC.chopped(1) + u", 'TermsAndConditionsAcceptDate' : '"_s))
        << sent.toStdString();
    EXPECT_EQ(sent, formC.chopped(1) + u", 'TermsAndConditionsAcceptDate' : '"_s +
                        QDate::currentDate().toString(u"MM/d/yyyy"_s) + u"'}"_s);
    EXPECT_TRUE(s.pendingTAndCReaccepted());
}

TEST_F(DataLoggerTest, ReplyConfirmsButAnEmptySignatureChangesNothing)
{
    Settings &s = Settings::sharedInstance();
    s.setSignature(u"Sig"_s);
    s.setPendingSignature(u"New"_s);
    s.setPendingSoundFile(u"Chime"_s);
    s.setPendingEmail(u"new@example.com"_s);
    // The confirmed sound and address differ from the pending ones in case: the reply's spelling
    // is stored and the pending value is cleared. "tomorrow" leaves awayUntil empty.
    runLog("<signature/><sound>chime</sound><email_address>New@Example.com</email_address>"
           "<away_until>tomorrow</away_until>");
    EXPECT_EQ(s.signature(), u"Sig"_s);
    EXPECT_EQ(s.pendingSignature(), u"New"_s);
    EXPECT_EQ(s.soundFile(), u"chime"_s);
    EXPECT_EQ(s.pendingSoundFile(), QString());
    EXPECT_EQ(s.email(), u"New@Example.com"_s);
    EXPECT_EQ(s.pendingEmail(), QString());
    EXPECT_EQ(s.awayUntil(), QString());
}

TEST_F(DataLoggerTest, EmailExistsDropsThePendingAddressOtherErrorsChangeNothing)
{
    Settings &s = Settings::sharedInstance();
    s.setPendingEmail(u"taken@example.com"_s);
    const QString soundBefore = s.soundFile();
    // The sound beside the error must be ignored too, hence the comparison with soundBefore.
    runLog("<error><id>other</id><message>m</message></error><sound>bell</sound>");
    EXPECT_EQ(s.pendingEmail(), u"taken@example.com"_s);
    EXPECT_EQ(s.soundFile(), soundBefore);
    runLog("<error><id>email_exists</id><message>m</message></error>");
    EXPECT_EQ(s.pendingEmail(), QString());
    EXPECT_EQ(s.email(), u"me@example.com"_s);
}
