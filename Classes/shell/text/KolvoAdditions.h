#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// Text and date helpers shared across the application: phone-number and e-mail tests, phone
// formatting for the device's country, the escaping rules of the server's notations, the
// server's timestamp text and the cleaning of reply texts. Every function is safe to call from
// any thread; the cached patterns are immutable or per thread.
namespace KolvoAdditions {

// True when the text has between n and 30 UTF-16 units and holds only "+#*0123456789-() ".
// A text that begins with white space (or is empty) is never a phone number.
bool isPhoneNumberWithMinLength(const QString &text, int n);
bool isNorthAmericanPhoneNumber(const QString &text);
// RFC 5322 address test, on the lower-cased text as a whole.
bool isEmailAddress(const QString &text);

// True for an empty text or one of white space only.
bool isBlank(const QString &text);

QString digitsOnly(const QString &text);
// Formats for the current locale's country; texts of 9 units or fewer come back unchanged.
QString stringAsPhoneNumber(const QString &text);
// "+1-NNN-NNN-NNNN" for a North American number of "1" and ten digits, with or without "+" and
// formatting characters; texts of 9 characters or fewer and every other number unchanged.
QString stringAsFormattedPhoneNumber(const QString &text);

// Words are runs of non-white characters. For the link functions only blanks and tabs separate
// words (a line break stays inside a word); the dictionary function also splits at line breaks.
// White space between words is kept as it was.
QString stringByReplacingPhoneNumbersWithTelLinks(const QString &text);
QString stringByReplacingEmailAddressesWithEmailLinks(const QString &text);
QString stringByReplacingWordsFromDictionary(const QString &text, const QVariantMap &dictionary);

// The server's quoted-field notation: "\" doubled first (so a trailing backslash cannot end the
// field early), then "'" -> "\'" and "," -> " ".
QString stringByEscapingQuotesForJSON(const QString &text);
QString stringByEscapingXmlCharacters(const QString &text);
// UTF-8 percent-encoding that keeps only the unreserved characters A-Z a-z 0-9 "-._~"; "%"
// itself is escaped so that an already-encoded looking text survives a round trip.
QString stringWithPercentEscapes(const QString &text);
// The text without the characters that XML 1.0 does not allow (lone surrogates included).
QString validXMLString(const QString &text);

// Reads "yyyy-MM-dd HH:mm:ss.SSS" with an optional zone suffix ("Z", "UTC", "GMT", "+0000",
// "-05:00", "GMT+01:00"); without one the time is UTC. One-digit fields are accepted. Answers an
// invalid QDateTime when the text is not a timestamp.
QDateTime dateFromKolvoTimestamp(const QString &text);
// The timestamp text of the database and archives: UTC "yyyy-MM-dd HH:mm:ss.SSS".
QString kolvoTimestampString(const QDateTime &date);

QString stringByReplacingiDevice(const QString &text);

// <0, 0 or >0. When both texts begin with an integer (after white space, with an optional sign)
// the integers decide, of any length, then the rests ignoring case; otherwise the whole texts
// ignoring case.
int psuedoNumericCompare(const QString &a, const QString &b);

} // namespace KolvoAdditions
