/*
 * Pins the exact text that UserDataText builds from the stored settings, for the profile and for
 * the last error and action. SetUp stores one complete profile, and each test changes only the
 * settings it is about before comparing the whole string. The date is passed in, so the result
 * does not depend on the day the tests run.
 */
#include "Classes/shell/sync/UserDataText.h"
#include "ShellFixture.h"

#include <gtest/gtest.h>

using Form = UserDataText::Form;

class UserDataTextTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        markLaunchedBefore();
        Settings &s = Settings::sharedInstance();
        s.setBirthdate(u"04/09/1985"_s);
        s.setGender(u"F"_s);
        s.setFirstName(u"Ann"_s);
        s.setLastName(u"Lee"_s);
        s.setCountry(u"US"_s);
        s.setZipcode(u"02139"_s);
        s.setGeoTermsAcceptDate(u"01/02/2020"_s);
    }

    // A one-digit day shows the uneven padding of the acceptance date: the month gets a zero and
    // the day does not, giving 03/7/2026.
    const QDate today{2026, 3, 7};
};

TEST_F(UserDataTextTest, FormsAreByteExact)
{
    const QString profile = u"{'Birthdate':'04/09/1985', 'Gender':'F', 'FirstName':'Ann', "
                            "'LastName':'Lee', 'Country':'US', 'Zipcode':'02139'"_s;
    // The spacing differs between the forms and is part of what is checked: two blanks before
    // 'IsGeoServiceEnabled' in the settings form, and blanks around the colon only in the
    // reaccepted log form.
    Settings::sharedInstance().setShareMyLocation(true);
    EXPECT_EQ(UserDataText::userData(Form::SettingsUpload, today),
              profile + u", 'GeoTermsAcceptDate':'01/02/2020',  'IsGeoServiceEnabled':'1'}"_s);
    EXPECT_EQ(UserDataText::userData(Form::SettingsUploadReaccepted, today),
              profile + u", 'TermsAndConditionsAcceptDate':'03/7/2026'}"_s);
    EXPECT_EQ(UserDataText::userData(Form::Log, today), profile + u"}"_s);
    EXPECT_EQ(UserDataText::userData(Form::LogReaccepted, today),
              profile + u", 'TermsAndConditionsAcceptDate' : '03/7/2026'}"_s);

    // Without location sharing the geo-terms date stays at home.
    Settings::sharedInstance().setShareMyLocation(false);
    EXPECT_EQ(UserDataText::userData(Form::SettingsUpload, today),
              profile + u", 'GeoTermsAcceptDate':'',  'IsGeoServiceEnabled':'0'}"_s);
}

TEST_F(UserDataTextTest, EveryFieldIsEscapedSoNoValueCanAddKeys)
{
    Settings &s = Settings::sharedInstance();
    s.setFirstName(u"O'Neil, Jr."_s);
    s.setLastName(u"back\\"_s);
    s.setCountry(u"X', 'IsGeoServiceEnabled':'1"_s);
    s.setZipcode(u"a\\'b"_s);
    // A quote gets a backslash, a backslash is doubled and a comma turns into a blank, so "O'Neil,
    // Jr." has two blanks before Jr. In the zip code a\'b the backslash becomes two and the quote
    // becomes \', which gives three backslashes in a row. The country's quotes can then no longer
    // close its value and start a key.
    EXPECT_EQ(UserDataText::userData(Form::Log, today),
              u"{'Birthdate':'04/09/1985', 'Gender':'F', 'FirstName':'O\\'Neil  Jr.', "
              "'LastName':'back\\\\', 'Country':'X\\'  \\'IsGeoServiceEnabled\\':\\'1', "
              "'Zipcode':'a\\\\\\'b'}"_s);
}

TEST_F(UserDataTextTest, GenderAndBirthdateOutsideTheirFormsAreSentEmpty)
{
    struct Case
    {
        QString gender;
        QString birthdate;
        QString sentGender;
        QString sentBirthdate;
    };
    // Gender passes only as a known capital letter, so "Male" and "f" are dropped. A birth date is
    // trimmed and padded, but 02/30/1990 is no day of the calendar, and text after a good date
    // spoils it as well.
    const QList<Case> cases = {
        {u"M"_s, u"1/2/1990"_s, u"M"_s, u"01/02/1990"_s},
        {u"U"_s, u" 12/31/1999 "_s, u"U"_s, u"12/31/1999"_s},
        {u"M', 'IsGeoServiceEnabled':'1"_s, u"02/30/1990"_s, QString(), QString()},
        {u"Male"_s, u"1990-01-02"_s, QString(), QString()},
        {u"f"_s, u"01/02/1990', 'X':'1"_s, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gender.toStdString() + " " + c.birthdate.toStdString());
        Settings::sharedInstance().setGender(c.gender);
        Settings::sharedInstance().setBirthdate(c.birthdate);
        EXPECT_EQ(UserDataText::userData(Form::Log, today),
                  u"{'Birthdate':'%1', 'Gender':'%2', 'FirstName':'Ann', 'LastName':'Lee', "
                  "'Country':'US', 'Zipcode':'02139'}"_s.arg(c.sentBirthdate, c.sentGender));
    }
}

TEST_F(UserDataTextTest, QzDataEscapesTheErrorAndTheAction)
{
    Settings &s = Settings::sharedInstance();
    // With nothing stored both keys are still sent, with empty values.
    EXPECT_EQ(UserDataText::qzData(), u"{'LastQZError':'', 'LastAction':''}"_s);
    s.setLastQZError(u"it's, bad\\"_s);
    s.setLastAction(u"open https://x/?a=1,b='2'"_s);
    EXPECT_EQ(UserDataText::qzData(),
              u"{'LastQZError':'it\\'s  bad\\\\', 'LastAction':'open https://x/?a=1 b=\\'2\\''}"_s);
}
