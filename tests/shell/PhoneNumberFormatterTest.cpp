#include "Classes/shell/text/PhoneNumberFormatter.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase
{
    const char *key;
    const char *number;
    const char *expected;
};

// Names the case readably in test listings.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.key << " \"" << c.number << "\"";
}

class PhoneNumberFormatterFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(PhoneNumberFormatterFormat, LaysOutTheNumber)
{
    const FormatCase &c = GetParam();
    const PhoneNumberFormatter formatter;
    EXPECT_EQ(formatter.format(QString::fromUtf8(c.number), QString::fromUtf8(c.key)),
              QString::fromUtf8(c.expected))
        << c.key << " " << c.number;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneNumberFormatterFormat,
    ::testing::Values(
        // "us": each pattern in turn.
        FormatCase{"us", "+12125551234", "+1 (212) 555-1234"},
        FormatCase{"us", "12125551234", "1 (212) 555-1234"},
        FormatCase{"us", "0114412345678", "011 4412345678"}, FormatCase{"us", "011", "011"},
        FormatCase{"us", "5551234", "555-1234"}, FormatCase{"us", "2125551234", "(212) 555-1234"},
        // Already formatted or decorated input is stripped and laid out again.
        FormatCase{"us", "+1 (212) 555-1234", "+1 (212) 555-1234"},
        FormatCase{"us", "212-555-1234 ext", "(212) 555-1234"},
        // As-you-type partial input: the first pattern that takes every character wins.
        FormatCase{"us", "+1212", "+1 (212"}, FormatCase{"us", "+1", "+1"},
        FormatCase{"us", "1234567", "1 (234) 567"}, FormatCase{"us", "555", "555"},
        // Nothing fits: the stripped number.
        FormatCase{"us", "21255512345", "21255512345"}, FormatCase{"us", "*12 3#", "*123#"},
        FormatCase{"us", "abc", ""},
        // "jp" and the (unreachable through the locale) "uk" table.
        FormatCase{"jp", "+81312345678", "+81 312345678"},
        FormatCase{"jp", "031234567", "(03) 1234567"},
        FormatCase{"jp", "0312345678", "(03) 1234 5678"}, FormatCase{"jp", "0011234", "001 1234"},
        FormatCase{"uk", "+442079460958", "+44 2079460958"},
        FormatCase{"uk", "02079460958", "0207 - 946 0958"},
        // Keys without patterns give the number back untouched, not even stripped.
        FormatCase{"fr", "+33 1 23 (45)", "+33 1 23 (45)"},
        FormatCase{"gb", "+44 20 7946", "+44 20 7946"}, FormatCase{"", "a-1", "a-1"}));

TEST(PhoneNumberFormatterTest, StripKeepsOnlyPhonePadCharacters)
{
    EXPECT_EQ(PhoneNumberFormatter::strip(QStringLiteral("+1 (212) 555-1234 ext. *9#")),
              QStringLiteral("+12125551234*9#"));
    EXPECT_EQ(PhoneNumberFormatter::strip(QStringLiteral("٣ abc")), QString());
}

TEST(PhoneNumberFormatterTest, PhonePadCharacters)
{
    for (const QChar character : QStringLiteral("0123456789*#+"))
        EXPECT_TRUE(PhoneNumberFormatter::canBeInputByPhonePad(character))
            << int(character.unicode());
    for (const QChar character : QStringLiteral(" ()-.,pwa٣"))
        EXPECT_FALSE(PhoneNumberFormatter::canBeInputByPhonePad(character))
            << int(character.unicode());
}

} // namespace
