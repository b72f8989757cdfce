/*
 * Checks the text helpers with tables of inputs and expected results: phone numbers, email
 * addresses, link and word replacement, escaping, timestamps and a number-aware comparison.
 * Several helpers depend on the process-wide default locale or on the current device, so the
 * fixture saves both, sets known values and puts the old ones back. Failing rows print their
 * input, or a name for it, so a broken case can be found without a debugger. Many rows sit just
 * inside or just outside a limit and should be kept when a helper changes.
 */
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Device.h"
#include "tests/support/TempEnvironment.h"

#include <QLocale>
#include <QUrl>

#include <thread>

using namespace KolvoAdditions;
using namespace Qt::StringLiterals;

namespace {

// Locale and device model are process-wide; every test starts from an en_US iPhone.
class KolvoAdditionsTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        // A default-constructed QLocale is a copy of the current default, so it has to be taken
        // before setDefault() below.
        m_savedLocale = QLocale();
        m_savedFacts = Device::current().facts();
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        Device::current().setFacts(Device::phoneFacts());
    }
    void TearDown() override
    {
        // Undoes whatever the test body set as well, which lets tests change the locale or device
        // freely without cleaning up.
        Device::current().setFacts(m_savedFacts);
        QLocale::setDefault(m_savedLocale);
        TempEnvironment::TearDown();
    }

    // Starts from the phone facts and replaces the model alone, so a changed result can be put
    // down to the model.
    static void setModel(const QString &model)
    {
        Device::Facts facts = Device::phoneFacts();
        facts.model = model;
        Device::current().setFacts(facts);
    }

private:
    QLocale m_savedLocale;
    Device::Facts m_savedFacts;
};

// A row for the yes-or-no helpers that take nothing but a text.
struct TextCase
{
    QString text;
    bool expected;
};

TEST_F(KolvoAdditionsTest, IsPhoneNumberWithMinLength)
{
    struct Case
    {
        QString text;
        int n;
        bool expected;
    };
    // The limits count characters, not digits: "(212) 555-1234" has 14. At most 30 are allowed,
    // and blanks may stand inside but not in front. The row ending in a line break matters because
    // "$" in a regular expression can match just before a final one. An empty text fails even with
    // a minimum of 0.
    const Case cases[] = {
        {QStringLiteral("12345678"), 10, false},                        // too short
        {QStringLiteral("1234567890123456789012345678901"), 10, false}, // 31 characters
        {QStringLiteral("123456789012345678901234567890"), 10, true},   // 30 characters
        {QStringLiteral("(212) 555-1234"), 10, true},
        {QStringLiteral("+1 212 555 1234"), 10, true},
        {QStringLiteral("*#+0123456789"), 10, true},
        {QStringLiteral("----------"), 10, true},   // no digit needed
        {QStringLiteral(" 2125551234"), 10, false}, // leading blank
        {QStringLiteral("\t2125551234"), 10, false},
        {QStringLiteral("212.555.1234"), 10, false},
        {QStringLiteral("2125551234a"), 10, false},
        {QStringLiteral("2125551234\n"), 10, false},
        {QStringLiteral("555"), 3, true},
        {QString(), 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isPhoneNumberWithMinLength(c.text, c.n), c.expected) << c.text.toStdString();
}

TEST_F(KolvoAdditionsTest, IsNorthAmericanPhoneNumber)
{
    // One leading 0 or 1 may precede the ten digits, but not "+1". "1125551234" fails both ways:
    // with 1 as the prefix nine digits remain, and read whole its area code starts with 1.
    // Parentheses must come in pairs, and two separators in a row are refused.
    const TextCase cases[] = {
        {QStringLiteral("2125551234"), true},     {QStringLiteral("(212) 555-1234"), true},
        {QStringLiteral("1-212-555-1234"), true}, {QStringLiteral("0 212 555 1234"), true},
        {QStringLiteral("212.555.1234"), true},   {QStringLiteral("1(212)5551234"), true},
        {QStringLiteral("1125551234"), false},    {QStringLiteral("(112) 555-1234"), false},
        {QStringLiteral("212555123"), false},     {QStringLiteral("21255512345"), false},
        {QStringLiteral("+12125551234"), false},  {QStringLiteral("2125551234x"), false},
        {QStringLiteral("2125551234\n"), false},  {QStringLiteral("212--555-1234"), false},
        {QStringLiteral("(212 555-1234"), false}, {QString(), false},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(isNorthAmericanPhoneNumber(c.text), c.expected) << c.text.toStdString();
}

TEST_F(KolvoAdditionsTest, IsEmailAddress)
{
    // Dots in an unquoted local part may not come first, last or twice in a row, while quotes lift
    // that rule. Domain labels may hold hyphens but not begin or end with one, and at least two
    // labels are needed. An address literal needs four numbers, and 256 is too large for one.
    const TextCase cases[] = {
        {QStringLiteral("john@example.com"), true},
        {QStringLiteral("John.Doe@Example.COM"), true}, // tested in lower case
        {QStringLiteral("a@b.c"), true},
        {QStringLiteral("o'brien+tag@mail.example.co.uk"), true},
        {QStringLiteral("x!#$%&'*+/=?^_`{|}~-@a-b.c0"), true},
        {QStringLiteral("\"john..doe\"@example.com"), true}, // quoted local part
        {QStringLiteral("\"a\\\"b\"@example.com"), true},    // escaped quote inside
        {QStringLiteral("\"a\"b\"@example.com"), false},
        {QStringLiteral("user@[192.168.0.1]"), true}, // address literal
        {QStringLiteral("user@[256.1.1.1]"), false},
        {QStringLiteral("user@[1.2.3]"), false},
        {QStringLiteral("a..b@c.d"), false},
        {QStringLiteral(".a@b.cd"), false},
        {QStringLiteral("a.@b.cd"), false},
        {QStringLiteral("user@localhost"), false}, // single-label domain
        {QStringLiteral("a@-b.com"), false},
        {QStringLiteral("a@b-.com"), false},
        {QStringLiteral("a b@c.com"), false},
        {QStringLiteral("a@b.com\n"), false},
        {QStringLiteral("a@@b.com"), false},
        {QStringLiteral("plain"), false},
        {QString(), false},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(isEmailAddress(c.text), c.expected) << c.text.toStdString();
}

TEST_F(KolvoAdditionsTest, DigitsOnly)
{
    // Digits after the number are kept too: 1, 212, 555, 1234 and the extension 9 join into twelve
    // digits.
    EXPECT_EQ(digitsOnly(QStringLiteral("+1 (212) 555-1234 ext. 9")),
              QStringLiteral("121255512349"));
    EXPECT_EQ(digitsOnly(QStringLiteral("none")), QString());
}

TEST_F(KolvoAdditionsTest, StringAsPhoneNumberFollowsTheLocalesCountry)
{
    struct Case
    {
        const char *locale;
        QString text;
        QString expected;
    };
    // The grouping comes from the country of the default locale, not from the number itself. A
    // leading "+" is kept in the US rows. "555-12345" has nine characters but eight digits, which
    // fits no US pattern here.
    const Case cases[] = {
        {"en_US", QStringLiteral("12125551234"), QStringLiteral("1 (212) 555-1234")},
        {"en_US", QStringLiteral("2125551234"), QStringLiteral("(212) 555-1234")},
        {"en_US", QStringLiteral("+12125551234"), QStringLiteral("+1 (212) 555-1234")},
        {"en_US", QStringLiteral("555-12345"), QStringLiteral("555-12345")}, // 9: unchanged
        {"ja_JP", QStringLiteral("0312345678"), QStringLiteral("(03) 1234 5678")},
        // No table for these countries ("gb" included): unchanged.
        {"en_GB", QStringLiteral("+44 20 7946 0958"), QStringLiteral("+44 20 7946 0958")},
        {"fr_FR", QStringLiteral("+33 1 23 45 67 89"), QStringLiteral("+33 1 23 45 67 89")},
    };
    for (const Case &c : cases) {
        // Set anew for each row, since the helper takes no locale argument; TearDown restores the
        // saved one.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(stringAsPhoneNumber(c.text), c.expected)
            << c.locale << " " << c.text.toStdString();
    }
}

TEST_F(KolvoAdditionsTest, StringAsFormattedPhoneNumber)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    // Unlike stringAsPhoneNumber, the result does not depend on the locale. "+1212555123" is long
    // enough but holds "1" and just nine digits, so it stays. "1+2125551234" has the right digits
    // with the plus in the wrong place. The last row uses Arabic-Indic digits, which Unicode
    // counts as digits, so a test such as QChar::isDigit() would wrongly accept them.
    const Case cases[] = {
        // "1" and ten digits, bare or in the international form.
        {u"12125551234"_s, u"+1-212-555-1234"_s},
        {u"+12125551234"_s, u"+1-212-555-1234"_s},
        {u"+15550000001"_s, u"+1-555-000-0001"_s},
        {u"15550000001"_s, u"+1-555-000-0001"_s},
        // Written with formatting characters.
        {u"+1 (555) 000-0001"_s, u"+1-555-000-0001"_s},
        {u"1-555-000-0001"_s, u"+1-555-000-0001"_s},
        {u"+1.555.000.0001"_s, u"+1-555-000-0001"_s},
        // Nine characters or fewer: unchanged.
        {u"123456789"_s, u"123456789"_s},
        {u"+15551234"_s, u"+15551234"_s},
        {QString(), QString()},
        // Anything that is not "1" and ten digits keeps its digits where they are.
        {u"2125551234"_s, u"2125551234"_s},
        {u"+442071234567"_s, u"+442071234567"_s},
        {u"+1212555123"_s, u"+1212555123"_s},
        {u"121255512345"_s, u"121255512345"_s},
        {u"1212555123x"_s, u"1212555123x"_s},
        {u"1+2125551234"_s, u"1+2125551234"_s},
        {u"1\u0663\u0663\u0663\u0663\u0663\u0663\u0663\u0663\u0663\u0663"_s,
         u"1\u0663\u0663\u0663\u0663\u0663\u0663\u0663\u0663\u0663\u0663"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(stringAsFormattedPhoneNumber(c.text), c.expected);
    }
}

TEST_F(KolvoAdditionsTest, TelLinksOnAnIPhone)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    // The text is cut into words at blanks and tabs, each word is tested as a phone number, and
    // the white space between words is put back unchanged. "(212)" has 5 characters and "555-1234"
    // has 8, so neither is long enough alone. A trailing comma is not a phone character, so it
    // spoils the whole word.
    const Case cases[] = {
        {QStringLiteral("call 2125551234 now"), QStringLiteral("call tel://2125551234 now")},
        {QStringLiteral("  +12125551234\t\t(212)555-1234 "),
         QStringLiteral("  tel://+12125551234\t\ttel://(212)555-1234 ")},
        // A blank inside the number splits it into words too short on their own.
        {QStringLiteral("(212) 555-1234"), QStringLiteral("(212) 555-1234")},
        // A line break does not end a word here.
        {QStringLiteral("x\n2125551234"), QStringLiteral("x\n2125551234")},
        {QStringLiteral("2125551234\n2125551234"), QStringLiteral("2125551234\n2125551234")},
        {QStringLiteral("2125551234,"), QStringLiteral("2125551234,")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stringByReplacingPhoneNumbersWithTelLinks(c.text), c.expected)
            << c.text.toStdString();
}

TEST_F(KolvoAdditionsTest, TelLinksOnlyOnAnIPhone)
{
    // The other facts are still those of a phone, so it is the model that turns the links off
    // here.
    setModel(QStringLiteral("iPod touch"));
    EXPECT_EQ(stringByReplacingPhoneNumbersWithTelLinks(QStringLiteral("call 2125551234")),
              QStringLiteral("call 2125551234"));
    Device::current().setFacts(Device::padFacts());
    EXPECT_EQ(stringByReplacingPhoneNumbersWithTelLinks(QStringLiteral("call 2125551234")),
              QStringLiteral("call 2125551234"));
}

TEST_F(KolvoAdditionsTest, EmailLinks)
{
    // The tab and the closing blank must come back exactly as they were.
    EXPECT_EQ(stringByReplacingEmailAddressesWithEmailLinks(QStringLiteral("mail a@b.com\tnow ")),
              QStringLiteral("mail mailto://a@b.com\tnow "));
    // Matching ignores case, but the link keeps the letters as they were written.
    EXPECT_EQ(stringByReplacingEmailAddressesWithEmailLinks(QStringLiteral("A@B.COM")),
              QStringLiteral("mailto://A@B.COM"));
    // One word across the line break, and not an address.
    EXPECT_EQ(stringByReplacingEmailAddressesWithEmailLinks(QStringLiteral("a@b.com\nc@d.com")),
              QStringLiteral("a@b.com\nc@d.com"));
    // The full stop belongs to the word and leaves an empty last label, so the word is no address.
    EXPECT_EQ(stringByReplacingEmailAddressesWithEmailLinks(QStringLiteral("a@b.com.")),
              QStringLiteral("a@b.com."));
}

TEST_F(KolvoAdditionsTest, WordsFromDictionary)
{
    const QVariantMap dictionary{{QStringLiteral("hi"), QStringLiteral("hello")},
                                 {QStringLiteral(":)"), QStringLiteral("[smile]")}};
    struct Case
    {
        QString text;
        QString expected;
    };
    // A word is replaced when the whole of it equals a key, with case respected. "hi," and "Hi"
    // therefore stay, and so does ":(:)" although it contains ":)".
    const Case cases[] = {
        {QStringLiteral("hi :)"), QStringLiteral("hello [smile]")},
        // Line breaks split words here, and every run of white space is kept.
        {QStringLiteral("  hi\n:)\r\n\thi  "), QStringLiteral("  hello\n[smile]\r\n\thello  ")},
        {QStringLiteral("hi, :(:) Hi"), QStringLiteral("hi, :(:) Hi")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stringByReplacingWordsFromDictionary(c.text, dictionary), c.expected)
            << c.text.toStdString();
}

// True when the text, put between single quotes, is one field: every "'" inside is escaped.
bool staysOneQuotedField(const QString &escaped)
{
    const QString field = u'\'' + escaped + u'\'';
    // Starts behind the opening quote, which would otherwise be taken for the closing one.
    qsizetype i = 1;
    while (i < field.size()) {
        // A backslash takes the next character with it, so an escaped quote is never tested. With
        // an unescaped "abc\" the field has 6 characters: the backslash at index 4 moves i to 6,
        // past the closing quote, and the result is false.
        if (field.at(i) == u'\\') {
            i += 2;
            continue;
        }
        // The first bare quote closes the field, so it has to be the last character.
        if (field.at(i) == u'\'')
            return i == field.size() - 1;
        ++i;
    }
    // Reached when the closing quote was swallowed by a backslash before it.
    return false;
}

TEST_F(KolvoAdditionsTest, EscapingQuotesForJSON)
{
    // A comma turns into a blank. The blank that already followed it stays, hence two in the
    // result.
    EXPECT_EQ(stringByEscapingQuotesForJSON(QStringLiteral("it's a, b")),
              QStringLiteral("it\\'s a  b"));
    EXPECT_EQ(stringByEscapingQuotesForJSON(QStringLiteral("O'Neil,Jr")),
              QStringLiteral("O\\'Neil Jr"));
    // A backslash is doubled before the quotes are escaped.
    EXPECT_EQ(stringByEscapingQuotesForJSON(QStringLiteral("abc\\")), QStringLiteral("abc\\\\"));
    // One backslash becomes two and the quote gains one of its own, three in all. In the opposite
    // order the backslash added for the quote would be doubled as well, leaving the quote bare.
    EXPECT_EQ(stringByEscapingQuotesForJSON(QStringLiteral("a\\'b")), QStringLiteral("a\\\\\\'b"));
    // These texts are checked by the property and not by an exact result: backslashes at the end
    // or before a quote, quotes alone, and nothing at all.
    for (const QString &text : {QStringLiteral("abc\\"), QStringLiteral("a\\'b"),
                                QStringLiteral("\\\\'"), QStringLiteral("''"), QString()})
        EXPECT_TRUE(staysOneQuotedField(stringByEscapingQuotesForJSON(text))) << text.toStdString();
}

TEST_F(KolvoAdditionsTest, EscapingXmlCharacters)
{
    EXPECT_EQ(stringByEscapingXmlCharacters(QStringLiteral("<a href=\"x\">Tom & Jerry's</a>")),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;"));
    // Each character is escaped once: the inserted entities are not escaped again.
    EXPECT_EQ(stringByEscapingXmlCharacters(QStringLiteral("a<b&c")),
              QStringLiteral("a&lt;b&amp;c"));
    // The input counts as plain text even if it looks like an entity, so escaping a text twice
    // changes it twice.
    EXPECT_EQ(stringByEscapingXmlCharacters(QStringLiteral("&lt;")), QStringLiteral("&amp;lt;"));
    EXPECT_EQ(stringByEscapingXmlCharacters(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST_F(KolvoAdditionsTest, PercentEscapes)
{
    EXPECT_EQ(stringWithPercentEscapes(QStringLiteral("a b")), QStringLiteral("a%20b"));
    // A percent sign is escaped like other characters, so text that is already escaped must not be
    // passed in again.
    EXPECT_EQ(stringWithPercentEscapes(QStringLiteral("%41")), QStringLiteral("%2541"));
    // The escapes are made from the UTF-8 bytes, here C3 and A9, in upper-case hex.
    EXPECT_EQ(stringWithPercentEscapes(QStringLiteral("é")), QStringLiteral("%C3%A9"));
    EXPECT_EQ(stringWithPercentEscapes(QStringLiteral("AZaz09-._~")), QStringLiteral("AZaz09-._~"));

    // Slash, colon, question mark and ampersand are among these, so the helper suits a single part
    // of a URL and would break a whole one.
    const QString special = QStringLiteral("=,!$&'()*+;@?\n\"<>#\t :/\uFFFC%");
    // Each character is tested alone, so a failure names the one that slipped through.
    for (const QChar character : special) {
        const QString escaped = stringWithPercentEscapes(QString(character));
        EXPECT_TRUE(escaped.startsWith(u'%')) << int(character.unicode());
    }
    const QString escaped = stringWithPercentEscapes(special);
    // Decoding must give back the same text, which also covers U+FFFC with its three UTF-8 bytes.
    EXPECT_EQ(QUrl::fromPercentEncoding(escaped.toLatin1()), special);
}

TEST_F(KolvoAdditionsTest, ValidXMLString)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    // Halves of a surrogate pair, built from code units because a lone half cannot be written as a
    // character in a literal. In the right order, D83D DE00 is the smiling face used below.
    const QChar loneHigh(char16_t(0xD83D));
    const QChar loneLow(char16_t(0xDE00));
    // Characters outside the XML 1.0 range are dropped, not replaced, so the text may get shorter.
    // Tab, line feed and carriage return are the control characters below U+0020 that stay. A
    // surrogate is kept just as part of a high-low pair, so the reversed pair loses both halves.
    const Case cases[] = {
        {QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\tb\nc\rd")},
        {QStringLiteral("a\u0001b\u001Fc\u000Bd\u000Ce"), QStringLiteral("abcde")},
        {QString(QChar(u'x')) + QChar(char16_t(0)) + u'y', QStringLiteral("xy")},
        {QStringLiteral("\u007F\u0080\uD7FF\uE000\uFFFD"),
         QStringLiteral("\u007F\u0080\uD7FF\uE000\uFFFD")},
        {QStringLiteral("a\uFFFEb\uFFFFc"), QStringLiteral("abc")},
        {QStringLiteral("smile 😀 done"), QStringLiteral("smile 😀 done")}, // surrogate pair
        {QString(u'a') + loneHigh + u'b', QStringLiteral("ab")},
        {QString(u'a') + loneLow + u'b', QStringLiteral("ab")},
        {QString(loneLow) + loneHigh, QString()}, // reversed pair
        {QString(u'a') + loneHigh, QStringLiteral("a")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validXMLString(c.text), c.expected) << c.text.toStdString();
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

TEST_F(KolvoAdditionsTest, DateFromKolvoTimestamp)
{
    struct Case
    {
        QString text;
        QDateTime expected;
    };
    const QDateTime base = utc(2011, 3, 4, 5, 6, 7, 890);
    // The zone offset is subtracted to reach UTC: 05:06 at -0500 is 10:06, and 05:06 at +05:30 is
    // 23:36 on the day before. The fraction is read as a decimal part, so ".5" means 500 ms and
    // not 5. Impossible dates such as 30 February give an invalid result instead of rolling over
    // into March.
    const Case cases[] = {
        {QStringLiteral("2011-03-04 05:06:07.890"), base}, // no zone: UTC
        {QStringLiteral("2011-03-04 05:06:07.890 +0000"), base},
        {QStringLiteral("2011-03-04 05:06:07.890 Z"), base},
        {QStringLiteral("2011-03-04 05:06:07.890Z"), base},
        {QStringLiteral("2011-03-04 05:06:07.890 UTC"), base},
        {QStringLiteral("2011-03-04 05:06:07.890 GMT"), base},
        {QStringLiteral("2011-03-04 05:06:07.890 -0500"), utc(2011, 3, 4, 10, 6, 7, 890)},
        {QStringLiteral("2011-03-04 05:06:07.890 +05:30"), utc(2011, 3, 3, 23, 36, 7, 890)},
        {QStringLiteral("2011-03-04 05:06:07.890 GMT+01:00"), utc(2011, 3, 4, 4, 6, 7, 890)},
        {QStringLiteral("2011-3-4 5:6:7.890"), base}, // one-digit fields
        {QStringLiteral("2011-03-04 05:06:07.5"), utc(2011, 3, 4, 5, 6, 7, 500)},
        {QStringLiteral("2011-03-04 05:06:07.890123"), base},
        {QString(), QDateTime()},
        {QStringLiteral("yesterday"), QDateTime()},
        {QStringLiteral("2011-13-04 05:06:07.890"), QDateTime()},
        {QStringLiteral("2011-02-30 05:06:07.890"), QDateTime()},
        {QStringLiteral("2011-03-04 25:06:07.890"), QDateTime()},
        {QStringLiteral("2011-03-04 05:06:07.890 +2500"), QDateTime()},
        {QStringLiteral("2011-03-04 05:06:07.890 PST8"), QDateTime()},
        {QStringLiteral("2011-03-04T05:06:07.890"), QDateTime()},
    };
    for (const Case &c : cases) {
        const QDateTime parsed = dateFromKolvoTimestamp(c.text);
        EXPECT_EQ(parsed.isValid(), c.expected.isValid()) << c.text.toStdString();
        // For a malformed text the invalid result is all there is to check.
        if (c.expected.isValid()) {
            EXPECT_EQ(parsed, c.expected) << c.text.toStdString();
            // QDateTime compares moments, so a result in another zone could pass the comparison
            // above; the zone needs a check of its own.
            EXPECT_EQ(parsed.timeSpec(), Qt::UTC) << c.text.toStdString();
        }
    }
}

// The fixed form "yyyy-MM-dd HH:mm:ss.SSS" (with or without a zone) has a reader of its own;
// a leading blank sends the same text to the lenient reader, which must give the same answer.
TEST_F(KolvoAdditionsTest, FixedFormTimestampsAgreeWithTheLenientReader)
{
    struct Case
    {
        const char *name;
        QString text;
        QDateTime expected;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("2011-03-04 05:06:07.890"), utc(2011, 3, 4, 5, 6, 7, 890)},
        {"leap day", QStringLiteral("2012-02-29 00:00:00.000"), utc(2012, 2, 29, 0, 0, 0, 0)},
        {"last millisecond", QStringLiteral("2011-12-31 23:59:59.999"),
         utc(2011, 12, 31, 23, 59, 59, 999)},
        {"trailing blanks", QStringLiteral("2011-03-04 05:06:07.890  "),
         utc(2011, 3, 4, 5, 6, 7, 890)},
        {"zone Z", QStringLiteral("2011-03-04 05:06:07.890Z"), utc(2011, 3, 4, 5, 6, 7, 890)},
        {"zone UTC", QStringLiteral("2011-03-04 05:06:07.890 UTC "), utc(2011, 3, 4, 5, 6, 7, 890)},
        {"zone +0000", QStringLiteral("2011-03-04 05:06:07.890 +0000"),
         utc(2011, 3, 4, 5, 6, 7, 890)},
        {"zone across a year", QStringLiteral("2011-01-01 00:30:00.000 +01:00"),
         utc(2010, 12, 31, 23, 30, 0, 0)},
        {"zone GMT-05:30", QStringLiteral("2011-03-04 05:06:07.890 GMT-05:30"),
         utc(2011, 3, 4, 10, 36, 7, 890)},
        {"zone UTC+0100", QStringLiteral("2011-03-04 05:06:07.890 UTC+0100"),
         utc(2011, 3, 4, 4, 6, 7, 890)},
        {"zone +14:00", QStringLiteral("2011-03-04 05:06:07.890 +14:00"),
         utc(2011, 3, 3, 15, 6, 7, 890)},
        // Malformed.
        {"letter in the fraction", QStringLiteral("2011-03-04 05:06:07.89a"), QDateTime()},
        {"comma before the fraction", QStringLiteral("2011-03-04 05:06:07,890"), QDateTime()},
        {"slashes", QStringLiteral("2011/03/04 05:06:07.890"), QDateTime()},
        {"fullwidth digits", QStringLiteral("\uFF12011-03-04 05:06:07.890"), QDateTime()},
        {"short zone", QStringLiteral("2011-03-04 05:06:07.890 +05"), QDateTime()},
        {"zone missing a digit", QStringLiteral("2011-03-04 05:06:07.890 +05:3"), QDateTime()},
        {"letter in the zone", QStringLiteral("2011-03-04 05:06:07.890 +0a00"), QDateTime()},
        {"Z and an offset", QStringLiteral("2011-03-04 05:06:07.890 Z+0100"), QDateTime()},
        {"lower-case zone", QStringLiteral("2011-03-04 05:06:07.890 utc"), QDateTime()},
        {"words after it", QStringLiteral("2011-03-04 05:06:07.890 tomorrow"), QDateTime()},
        {"text after the zone", QStringLiteral("2011-03-04 05:06:07.890 +0100 x"), QDateTime()},
        // Out of range.
        {"month 0", QStringLiteral("2011-00-04 05:06:07.890"), QDateTime()},
        {"day 32", QStringLiteral("2011-03-32 05:06:07.890"), QDateTime()},
        {"not a leap year", QStringLiteral("2011-02-29 05:06:07.890"), QDateTime()},
        {"hour 24", QStringLiteral("2011-03-04 24:00:00.000"), QDateTime()},
        {"minute 60", QStringLiteral("2011-03-04 23:60:00.000"), QDateTime()},
        {"second 60", QStringLiteral("2011-03-04 23:59:60.000"), QDateTime()},
        {"year 0", QStringLiteral("0000-01-01 00:00:00.000"), QDateTime()},
        {"zone hours 15", QStringLiteral("2011-03-04 05:06:07.890 +1500"), QDateTime()},
        {"zone minutes 60", QStringLiteral("2011-03-04 05:06:07.890 -00:60"), QDateTime()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime parsed = dateFromKolvoTimestamp(c.text);
        EXPECT_EQ(parsed.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(parsed, c.expected);
            EXPECT_EQ(parsed.timeSpec(), Qt::UTC);
        }
        // The blank moves each field one place to the right, so the text no longer has the fixed
        // form. A change to either reader that makes them disagree shows up here.
        const QDateTime lenient = dateFromKolvoTimestamp(u' ' + c.text);
        EXPECT_EQ(lenient.isValid(), parsed.isValid());
        if (parsed.isValid()) {
            EXPECT_EQ(lenient, parsed);
        }
    }
}

TEST_F(KolvoAdditionsTest, TimestampStringIsUtcAndRoundTrips)
{
    const QDateTime date = utc(2011, 1, 2, 3, 4, 5, 6);
    // The fields are padded with zeros, milliseconds to three digits, so 6 ms is written ".006"
    // and not ".6", which would read back as 600.
    EXPECT_EQ(kolvoTimestampString(date), QStringLiteral("2011-01-02 03:04:05.006"));
    EXPECT_EQ(dateFromKolvoTimestamp(kolvoTimestampString(date)), date);

    // The same moment, shown as 22:04:05 on 1 January. The text must still give the UTC time,
    // because it names no zone and is read back as UTC.
    const QDateTime eastern = date.toOffsetFromUtc(-5 * 3600);
    EXPECT_EQ(kolvoTimestampString(eastern), QStringLiteral("2011-01-02 03:04:05.006"));

    // QDateTime holds whole milliseconds, so three fraction digits lose nothing and exact equality
    // can be asked for.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(dateFromKolvoTimestamp(kolvoTimestampString(now)), now);
    // An invalid date gives an empty text, which the reader in turn takes as an invalid date.
    EXPECT_TRUE(kolvoTimestampString(QDateTime()).isEmpty());
}

TEST_F(KolvoAdditionsTest, TimestampsParseOnManyThreadsAtOnce)
{
    // The sample has an offset, so the threads run the zone arithmetic too: 05:06 at -0500 is
    // 10:06 UTC.
    const QDateTime expected = utc(2011, 3, 4, 10, 6, 7, 890);
    // The threads just count mismatches here, and the main thread makes the one expectation
    // afterwards. The counter is atomic because all four threads may raise it at once.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Captures by reference, which is valid because the threads are joined before these
        // variables go out of scope.
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                if (dateFromKolvoTimestamp(QStringLiteral("2011-03-04 05:06:07.890 -0500")) !=
                    expected)
                    ++failures;
            }
        });
    }
    // Joining comes before the count is read, so all 2000 parses are in it. It is also required:
    // destroying a std::thread that is still joinable ends the program.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(KolvoAdditionsTest, ReplacingiDeviceUsesTheModel)
{
    // Both occurrences are replaced, with the model name set by the fixture.
    EXPECT_EQ(stringByReplacingiDevice(QStringLiteral("Open on your iDevice (iDevice)")),
              QStringLiteral("Open on your iPhone (iPhone)"));
    Device::current().setFacts(Device::padFacts());
    // The device is looked up at each call, so the new facts take effect at once.
    EXPECT_EQ(stringByReplacingiDevice(QStringLiteral("your iDevice")),
              QStringLiteral("your iPad"));
    // The search respects case, so a lower-case "idevice" is left alone.
    EXPECT_EQ(stringByReplacingiDevice(QStringLiteral("idevice")), QStringLiteral("idevice"));
}

TEST_F(KolvoAdditionsTest, PsuedoNumericCompare)
{
    struct Case
    {
        QString a;
        QString b;
        int expected;
    };
    // If both texts begin with a number, the numbers decide first and the rests break a tie.
    // Otherwise the whole texts are compared, so "2" comes before "abc". The 20- and 21-digit rows
    // do not fit 64-bit integers, and as doubles both values would round to the same number, so
    // the comparison must not go through either type. For negative numbers the larger magnitude is
    // the smaller value.
    const Case cases[] = {
        {QStringLiteral("2 km"), QStringLiteral("10 km"), -1}, // numbers, not texts
        {QStringLiteral("10"), QStringLiteral("10"), 0},
        {QStringLiteral("10 abc"), QStringLiteral("10 ABC"), 0}, // rests ignore case
        {QStringLiteral("10 a"), QStringLiteral("10 B"), -1},
        {QStringLiteral("007 x"), QStringLiteral("7 x"), 0},
        {QStringLiteral("-5 m"), QStringLiteral("3 m"), -1},
        {QStringLiteral("-0"), QStringLiteral("0"), 0},
        {QStringLiteral(" 12"), QStringLiteral("3"), 1}, // leading white space skipped
        {QStringLiteral("99999999999999999999"), QStringLiteral("100000000000000000000"), -1},
        {QStringLiteral("-99999999999999999999"), QStringLiteral("-100000000000000000000"), 1},
        {QStringLiteral("abc"), QStringLiteral("ABD"), -1}, // no numbers: whole texts
        {QStringLiteral("abc"), QStringLiteral("ABC"), 0},
        {QStringLiteral("2"), QStringLiteral("abc"), -1},
        {QStringLiteral("near"), QStringLiteral("10 m"), 1},
        {QString(), QStringLiteral("a"), -1},
    };
    for (const Case &c : cases) {
        // Reduces the result to -1, 0 or 1, since callers may rely on its sign but not on its
        // size.
        const auto sgn = [](int v) {
            return (v > 0) - (v < 0);
        };
        EXPECT_EQ(sgn(psuedoNumericCompare(c.a, c.b)), c.expected)
            << c.a.toStdString() << " / " << c.b.toStdString();
        // Swapping the arguments must flip the sign, and equal texts must stay equal; a sort using
        // this comparison depends on it.
        EXPECT_EQ(sgn(psuedoNumericCompare(c.b, c.a)), -c.expected)
            << c.b.toStdString() << " / " << c.a.toStdString();
    }
}

} // namespace
