/*
 * Builds brace-wrapped lists of single-quoted fields from the shared Settings. userData starts
 * with six profile fields common to all forms and then adds what the chosen form needs; qzData
 * writes two fields. Both build each field through field(), which escapes the value but takes
 * names and separators as they are.
 */
#include "UserDataText.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/text/KolvoAdditions.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString field(const QString &name, const QString &value, const QString &separator = u":"_s)
{
    // The three-argument arg() substitutes in one pass, so a "%1" inside a value stays as typed.
    // Gender "M" gives 'Gender':'M'.
    return u"'%1'%2'%3'"_s.arg(name, separator, UserDataText::escapeField(value));
}

} // namespace

QString UserDataText::escapeField(const QString &value)
{
    return KolvoAdditions::stringByEscapingQuotesForJSON(value);
}

QString UserDataText::sanitizedGender(const QString &gender)
{
    static const QStringList kKnown{u"M"_s, u"F"_s, u"U"_s};
    // The match is exact: "m" gives an empty text, and userData still sends the field, with
    // nothing between its quotes.
    return kKnown.contains(gender) ? gender : QString();
}

QString UserDataText::normalizedBirthdate(const QString &text)
{
    static const QRegularExpression kDateForm(u"^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"_s);
    const QRegularExpressionMatch match = kDateForm.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    // The text has the month first while QDate wants year, month, day. "2/30/2000" fits the
    // pattern but is refused by isValid.
    const QDate date(match.captured(3).toInt(), match.captured(1).toInt(),
                     match.captured(2).toInt());
    if (!date.isValid())
        return {};
    return date.toString(u"MM/dd/yyyy"_s);
}

QString UserDataText::userData(Form form, const QDate &today)
{
    Settings &settings = Settings::sharedInstance();
    QStringList fields{
        field(u"Birthdate"_s, normalizedBirthdate(settings.birthdate())),
        field(u"Gender"_s, sanitizedGender(settings.gender())),
        field(u"FirstName"_s, settings.firstName()),
        field(u"LastName"_s, settings.lastName()),
        field(u"Country"_s, settings.country()),
        field(u"Zipcode"_s, settings.zipcode()),
    };
    // Unlike the birth date, the day has no leading zero: 5 March 2024 gives "03/5/2024".
    const QString acceptDate = today.toString(u"MM/d/yyyy"_s);
    QString tail;
    switch (form) {
    case Form::SettingsUpload: {
        // With sharing off, the stored acceptance date is withheld and the flag is "0".
        const bool sharing = settings.shareMyLocation();
        fields.append(
            field(u"GeoTermsAcceptDate"_s, sharing ? settings.geoTermsAcceptDate() : QString()));
        // The server's parser has always received two blanks before this key.
        tail = u",  "_s + field(u"IsGeoServiceEnabled"_s, sharing ? u"1"_s : u"0"_s);
        break;
    }
    case Form::SettingsUploadReaccepted:
        fields.append(field(u"TermsAndConditionsAcceptDate"_s, acceptDate));
        break;
    case Form::Log:
        break;
    case Form::LogReaccepted:
        // This form alone puts blanks around the colon.
        fields.append(field(u"TermsAndConditionsAcceptDate"_s, acceptDate, u" : "_s));
        break;
    }
    return u"{"_s + fields.join(u", "_s) + tail + u"}"_s;
}

QString UserDataText::qzData()
{
    Settings &settings = Settings::sharedInstance();
    return u"{"_s + field(u"LastQZError"_s, settings.lastQZError()) + u", "_s +
           field(u"LastAction"_s, settings.lastAction()) + u"}"_s;
}
