/*
 * Helpers that check, format, link, escape and compare text and convert timestamps. They keep no
 * state between calls beyond compiled patterns and constant helper objects. The link and
 * dictionary functions share replaceWords, which cuts text into words and leaves the white space
 * as it was. Timestamps are read by a fast fixed-position reader first and by a lenient pattern
 * when that reader does not recognise the form, so a change to one reader's rules must be made in
 * the other too.
 */
#include "KolvoAdditions.h"

#include "PhoneNumberFormatter.h"
#include "platform/foundation/Device.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

namespace KolvoAdditions {

namespace {

// Patterns are compiled once per thread, so that no compiled state is shared between threads.
const QRegularExpression &northAmericanPattern()
{
    // The area code has both parentheses or neither and starts with 2 to 9. "1 (212) 555-0123"
    // matches; a leading "+" does not.
    thread_local const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(^[01]?[- .]?(\([2-9]\d{2}\)|[2-9]\d{2})[- .]?\d{3}[- .]?\d{4}$)")));
    return pattern;
}

// The widely used RFC 5322 address pattern, for lower-case text.
const QRegularExpression &emailPattern()
{
    thread_local const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        R"re((?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*)re"
        R"re(|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*"))re"
        R"re(@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)re"
        R"re(|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3})re"
        R"re((?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?|[a-z0-9-]*[a-z0-9]:)re"
        R"re((?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))re")));
    return pattern;
}

// "yyyy-MM-dd HH:mm:ss.SSS" with an optional zone; fields may have one digit.
const QRegularExpression &timestampPattern()
{
    // dateFromKolvoTimestamp reads the groups by number: 1 to 3 are the date, 4 to 6 the time, 7
    // the fraction, 8 the whole zone, 9 the offset's sign, 10 and 11 its hours and minutes. A new
    // capturing group would shift them.
    thread_local const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(\s*(\d{4})-(\d{1,2})-(\d{1,2}) +(\d{1,2}):(\d{1,2}):(\d{1,2})\.(\d{1,9}))"
                       R"((?:\s*(Z|UTC|GMT|(?:GMT|UTC)?([+-])(\d{2}):?(\d{2})))?\s*)")));
    return pattern;
}

// `count` ASCII digits at `at` as a number; -1 when one of them is not a digit.
int fixedDigits(QStringView text, qsizetype at, int count)
{
    // The range is not checked here, so the caller must make sure that `at + count` lies within
    // the text. With the counts of 2 to 4 used below the value cannot overflow.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t unit = text[at + i].unicode();
        if (unit < u'0' || unit > u'9')
            return -1;
        value = value * 10 + (unit - u'0');
    }
    return value;
}

bool startsWithAt(QStringView text, qsizetype at, QStringView word)
{
    return text.size() - at >= word.size() && text.mid(at, word.size()) == word;
}

// Invalid is a final answer: the text has the fixed form but names an impossible date, time or
// offset, so the pattern is not tried. NotFixedForm says nothing about whether the text is a date.
enum class FastRead { Date, Invalid, NotFixedForm };

// The form the server and the store write, "yyyy-MM-dd HH:mm:ss.SSS" with nothing or a zone
// after it, read without a pattern: a receive pass reads one per message. Any other text is
// left to the lenient pattern (NotFixedForm), so both readers always agree.
FastRead readFixedTimestamp(QStringView text, QDateTime *date)
{
    // Ten characters of date, a blank and twelve of time. The length test comes first because the
    // reads below use fixed positions up to index 22.
    constexpr qsizetype kLength = 23;
    if (text.size() < kLength)
        return FastRead::NotFixedForm;
    const int year = fixedDigits(text, 0, 4);
    const int month = fixedDigits(text, 5, 2);
    const int day = fixedDigits(text, 8, 2);
    const int hour = fixedDigits(text, 11, 2);
    const int minute = fixedDigits(text, 14, 2);
    const int second = fixedDigits(text, 17, 2);
    const int millisecond = fixedDigits(text, 20, 3);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 ||
        millisecond < 0 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' ||
        text[13] != u':' || text[16] != u':' || text[19] != u'.')
        return FastRead::NotFixedForm;

    qsizetype at = kLength;
    const auto skipBlanks = [&] {
        while (at < text.size() && text[at] == u' ')
            ++at;
    };
    int offsetSeconds = 0;
    skipBlanks();
    if (at < text.size()) {
        bool named = false;
        if (text[at] == u'Z') {
            ++at;
            named = true;
        } else if (startsWithAt(text, at, u"UTC") || startsWithAt(text, at, u"GMT")) {
            at += 3;
            named = true;
        }
        // An offset may follow "UTC" or "GMT" or stand alone, but not follow "Z". "Z+02:00"
        // therefore skips this branch, leaves characters over and ends as NotFixedForm, and the
        // pattern refuses it as well.
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-') &&
            (!named || text[at - 1] != u'Z')) {
            const int sign = text[at] == u'-' ? -1 : 1;
            ++at;
            // Four characters are the shortest offset, "0200". The length is tested again after
            // the optional colon, since "02:0" passes here but has only one digit left for the
            // minutes.
            if (text.size() - at < 4)
                return FastRead::NotFixedForm;
            const int zoneHours = fixedDigits(text, at, 2);
            at += 2;
            if (at < text.size() && text[at] == u':')
                ++at;
            if (text.size() - at < 2)
                return FastRead::NotFixedForm;
            const int zoneMinutes = fixedDigits(text, at, 2);
            at += 2;
            if (zoneHours < 0 || zoneMinutes < 0)
                return FastRead::NotFixedForm;
            skipBlanks();
            if (at != text.size())
                return FastRead::NotFixedForm;
            // Tested only once the whole text is known to have the fixed form.
            // dateFromKolvoTimestamp applies the same limits.
            if (zoneHours > 14 || zoneMinutes > 59)
                return FastRead::Invalid;
            offsetSeconds = sign * (zoneHours * 3600 + zoneMinutes * 60);
        } else if (!named) {
            return FastRead::NotFixedForm;
        }
        skipBlanks();
        if (at != text.size())
            return FastRead::NotFixedForm;
    }

    // Digits alone do not make a date: month 13 or 30 February gets this far. The offset is then
    // subtracted to reach UTC, so 10:00 at "+02:00" becomes 08:00.
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second, millisecond))
        return FastRead::Invalid;
    *date = QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond), Qt::UTC)
                .addSecs(-offsetSeconds);
    return FastRead::Date;
}

bool isBlankOrTab(QChar character)
{
    // Line breaks do not count, so two words parted only by a line break are handled as one word
    // by the link functions.
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

bool isWhiteSpaceOrLineBreak(QChar character)
{
    return character.isSpace();
}

// Cuts the text into runs of white space and runs of other characters; white runs are kept,
// the others go through `replace`.
template <typename IsWhite, typename Replace>
QString replaceWords(const QString &text, IsWhite isWhite, Replace replace)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        // The first character sets the kind of the run, so the inner loop always advances by at
        // least one. "a  b" gives "a", two blanks and "b", and only the letters reach `replace`.
        const bool white = isWhite(text.at(i));
        while (i < text.size() && isWhite(text.at(i)) == white)
            ++i;
        const QString run = text.mid(start, i - start);
        result.append(white ? run : replace(run));
    }
    return result;
}

bool isXmlCharacter(char32_t codePoint)
{
    // The characters XML 1.0 allows. The gap between 0xD7FF and 0xE000 is the surrogate range.
    return codePoint == 0x9 || codePoint == 0xA || codePoint == 0xD ||
           (codePoint >= 0x20 && codePoint <= 0xD7FF) ||
           (codePoint >= 0xE000 && codePoint <= 0xFFFD) ||
           (codePoint >= 0x10000 && codePoint <= 0x10FFFF);
}

// The UTF-16 units of the XML character at `index`: 2 for a surrogate pair, 1 for an allowed
// character, 0 for a character that must go (a lone surrogate included).
int xmlCharacterLength(const QString &text, qsizetype index)
{
    const QChar character = text.at(index);
    // A complete pair needs no decoding: pairs encode 0x10000 to 0x10FFFF, and XML allows that
    // whole range.
    if (character.isHighSurrogate()) {
        if (index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
            return 2;
        return 0;
    }
    if (character.isLowSurrogate())
        return 0;
    return isXmlCharacter(character.unicode()) ? 1 : 0;
}

int sign(int value)
{
    // Reduces a comparison result of any size to -1, 0 or 1.
    return (value > 0) - (value < 0);
}

// For "-007abc", `negative` is true, `magnitude` is "7" and `end` is 4. The magnitude is a view
// into the parsed text, which must outlive this object.
struct LeadingInteger
{
    bool negative = false;
    QStringView magnitude; // without leading zeros; empty for zero
    qsizetype end = 0;     // index after the last digit
};

// The integer a text begins with, after white space and an optional sign.
std::optional<LeadingInteger> leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    LeadingInteger integer;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        integer.negative = text.at(i) == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9')
        ++i;
    // A sign without digits, or text that starts with anything else, is no integer. "0" is one,
    // with an empty magnitude.
    if (i == digitsStart)
        return std::nullopt;
    qsizetype significant = digitsStart;
    while (significant < i && text.at(significant) == u'0')
        ++significant;
    integer.magnitude = QStringView(text).mid(significant, i - significant);
    integer.end = i;
    return integer;
}

// Compares integers of any length exactly, so that long numbers never overflow.
int compareIntegers(const LeadingInteger &a, const LeadingInteger &b)
{
    // Zero has no sign here, so "-0" and "0" compare as equal.
    const bool aNegative = a.negative && !a.magnitude.isEmpty();
    const bool bNegative = b.negative && !b.magnitude.isEmpty();
    if (aNegative != bNegative)
        return aNegative ? -1 : 1;
    int magnitudeOrder = 0;
    // Without leading zeros the longer number is the larger, and at equal length the order of the
    // characters is the order of the values. The result is turned round for two negatives: 12 is
    // above 5, so -12 is below -5.
    if (a.magnitude.size() != b.magnitude.size())
        magnitudeOrder = a.magnitude.size() < b.magnitude.size() ? -1 : 1;
    else
        magnitudeOrder = sign(a.magnitude.compare(b.magnitude));
    return aNegative ? -magnitudeOrder : magnitudeOrder;
}

} // namespace

bool isPhoneNumberWithMinLength(const QString &text, int n)
{
    if (text.isEmpty() || text.at(0).isSpace())
        return false;
    // The length counts blanks and punctuation as well as digits. Only the length and the
    // character set are checked, not the arrangement.
    if (text.size() < n || text.size() > 30)
        return false;
    static const QString allowed = QStringLiteral("+#*0123456789-() ");
    return std::all_of(text.begin(), text.end(),
                       [](QChar character) { return allowed.contains(character); });
}

bool isNorthAmericanPhoneNumber(const QString &text)
{
    return northAmericanPattern().match(text.toLower()).hasMatch();
}

bool isEmailAddress(const QString &text)
{
    // The pattern lists lower-case letters only, so without toLower() an address with capitals
    // would be refused.
    return emailPattern().match(text.toLower()).hasMatch();
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString digitsOnly(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar character : text) {
        // isDigit() also accepts decimal digits of other scripts, and they are kept as written.
        if (character.isDigit())
            result.append(character);
    }
    return result;
}

QString stringAsPhoneNumber(const QString &text)
{
    if (text.size() <= 9)
        return text;
    static const PhoneNumberFormatter formatter;
    // Read on each call, so a changed default locale takes effect with the next number. The key is
    // the lower-case territory code, such as "us".
    const QString countryKey = QLocale::territoryToCode(QLocale().territory()).toLower();
    return formatter.format(text, countryKey);
}

QString stringAsFormattedPhoneNumber(const QString &text)
{
    if (text.size() <= 9)
        return text;
    // Account numbers are North American: "1" and ten digits, stored bare ("15550000001") or in
    // the international form ("+15550000001"), possibly written with blanks, hyphens, dots or
    // parentheses. Any other number is shown as given: a layout guessed for it would move its
    // digits.
    QString compact;
    for (const QChar c : text) {
        if (c != u' ' && c != u'-' && c != u'.' && c != u'(' && c != u')')
            compact.append(c);
    }
    // The leading 1 is required: "5550000001" is returned unchanged, while "1 (555) 000-0001"
    // becomes "+1-555-000-0001".
    thread_local const QRegularExpression northAmerican(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(\+?1([0-9]{3})([0-9]{3})([0-9]{4}))")));
    const QRegularExpressionMatch match = northAmerican.match(compact);
    if (!match.hasMatch())
        return text;
    return QStringLiteral("+1-%1-%2-%3")
        .arg(match.captured(1), match.captured(2), match.captured(3));
}

QString stringByReplacingPhoneNumbersWithTelLinks(const QString &text)
{
    // On other device models the text stays free of phone links.
    if (Device::current().model() != u"iPhone")
        return text;
    return replaceWords(text, isBlankOrTab, [](const QString &word) {
        // Each word is tested alone, so a number written with blanks is judged in pieces:
        // "555-000-0001" gets the prefix, "555 000 0001" does not.
        return isPhoneNumberWithMinLength(word, 10) ? QStringLiteral("tel://") + word : word;
    });
}

QString stringByReplacingEmailAddressesWithEmailLinks(const QString &text)
{
    return replaceWords(text, isBlankOrTab, [](const QString &word) {
        // Only the test ignores letter case; the linked word keeps its own. The whole word must be
        // an address, so one with a comma attached is left as it is.
        return isEmailAddress(word) ? QStringLiteral("mailto://") + word : word;
    });
}

QString stringByReplacingWordsFromDictionary(const QString &text, const QVariantMap &dictionary)
{
    return replaceWords(text, isWhiteSpaceOrLineBreak, [&dictionary](const QString &word) {
        // The word must equal a key exactly, letter case and attached punctuation included.
        // Replacements are not looked up again.
        const auto found = dictionary.constFind(word);
        return found == dictionary.constEnd() ? word : found->toString();
    });
}

QString stringByEscapingQuotesForJSON(const QString &text)
{
    QString result = text;
    // Backslashes go first; done later, this step would double the ones put in front of quotes. A
    // comma becomes a blank and cannot be recovered: "it's, ok" turns into "it\'s  ok" with two
    // blanks.
    result.replace(u'\\', QStringLiteral("\\\\"));
    result.replace(u'\'', QStringLiteral("\\'"));
    result.replace(u',', u' ');
    return result;
}

QString stringByEscapingXmlCharacters(const QString &text)
{
    // The ampersand goes first so that the entities inserted after it are not escaped again.
    QString result = text;
    result.replace(u'&', QStringLiteral("&amp;"));
    result.replace(u'"', QStringLiteral("&quot;"));
    result.replace(u'\'', QStringLiteral("&#39;"));
    result.replace(u'>', QStringLiteral("&gt;"));
    result.replace(u'<', QStringLiteral("&lt;"));
    return result;
}

QString stringWithPercentEscapes(const QString &text)
{
    // The text is encoded as UTF-8 first, and "a b" gives "a%20b". The result is pure ASCII, so
    // fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString validXMLString(const QString &text)
{
    // This first pass only looks for a character that must go. Text without one, empty text
    // included, is returned as it is, with no new string built.
    qsizetype i = 0;
    while (i < text.size()) {
        const int length = xmlCharacterLength(text, i);
        if (length == 0)
            break;
        i += length;
    }
    if (i == text.size())
        return text;

    QString result = text.left(i);
    while (i < text.size()) {
        const int length = xmlCharacterLength(text, i);
        if (length == 0) {
            // Only one unit is dropped, so the character after a lone high surrogate is still
            // examined on its own.
            ++i;
            continue;
        }
        // Takes both halves of a surrogate pair together.
        result.append(text.mid(i, length));
        i += length;
    }
    return result;
}

QDateTime dateFromKolvoTimestamp(const QString &text)
{
    QDateTime fixed;
    // Only NotFixedForm goes on to the slower pattern; the other two answers are final.
    switch (readFixedTimestamp(text, &fixed)) {
    case FastRead::Date:
        return fixed;
    case FastRead::Invalid:
        return {};
    case FastRead::NotFixedForm:
        break;
    }
    const QRegularExpressionMatch match = timestampPattern().match(text);
    if (!match.hasMatch())
        return {};
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    // A fraction of a second: ".5" is 500 ms; digits beyond milliseconds are dropped.
    const int milliseconds = match.captured(7).left(3).leftJustified(3, u'0').toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt(), milliseconds);
    if (!date.isValid() || !time.isValid())
        return {};

    int offsetSeconds = 0;
    // Group 9 is set only for a numeric offset. "Z", "UTC", "GMT" and a missing zone all leave the
    // offset at 0, so a timestamp without a zone is read as UTC.
    if (match.hasCaptured(9)) {
        const int hours = match.captured(10).toInt();
        const int minutes = match.captured(11).toInt();
        if (hours > 14 || minutes > 59)
            return {};
        // "-05:30" gives -(18000 + 1800) = -19800 seconds; subtracting that below moves the time
        // forward to UTC.
        offsetSeconds = (hours * 3600 + minutes * 60) * (match.captured(9) == u"-" ? -1 : 1);
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

QString kolvoTimestampString(const QDateTime &date)
{
    // An invalid date gives a null text, which dateFromKolvoTimestamp reads back as an invalid
    // date.
    if (!date.isValid())
        return {};
    // No zone is written, which matches the reader's treatment of a missing zone as UTC. For
    // four-digit years the result has the 23 characters of the fixed form.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString stringByReplacingiDevice(const QString &text)
{
    QString result = text;
    return result.replace(QStringLiteral("iDevice"), Device::current().model());
}

int psuedoNumericCompare(const QString &a, const QString &b)
{
    const std::optional<LeadingInteger> integerA = leadingInteger(a);
    const std::optional<LeadingInteger> integerB = leadingInteger(b);
    // Numbers decide only when both texts begin with one, so "2 items" comes before "10 items";
    // otherwise the whole texts are compared.
    if (integerA && integerB) {
        const int order = compareIntegers(*integerA, *integerB);
        if (order != 0)
            return order;
        // Equal numbers are told apart by what follows them: "007b" comes after "7a", while "07"
        // and "7" compare as equal.
        return sign(QStringView(a)
                        .mid(integerA->end)
                        .compare(QStringView(b).mid(integerB->end), Qt::CaseInsensitive));
    }
    return sign(QString::compare(a, b, Qt::CaseInsensitive));
}

} // namespace KolvoAdditions
