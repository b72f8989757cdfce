#include "Classes/shell/text/Base64.h"

#include <gtest/gtest.h>

namespace {

struct Vector
{
    const char *data;
    const char *text;
};

// RFC 4648, section 10.
const Vector kVectors[] = {{"", ""},
                           {"f", "Zg=="},
                           {"fo", "Zm8="},
                           {"foo", "Zm9v"},
                           {"foob", "Zm9vYg=="},
                           {"fooba", "Zm9vYmE="},
                           {"foobar", "Zm9vYmFy"}};

TEST(Base64Test, RfcVectorsEncode)
{
    for (const Vector &v : kVectors)
        EXPECT_EQ(Base64::encode(QByteArray(v.data)), QString::fromLatin1(v.text)) << v.data;
}

TEST(Base64Test, RfcVectorsDecode)
{
    for (const Vector &v : kVectors) {
        const std::optional<QByteArray> decoded = Base64::decode(QString::fromLatin1(v.text));
        ASSERT_TRUE(decoded.has_value()) << v.text;
        EXPECT_EQ(*decoded, QByteArray(v.data)) << v.text;
    }
}

TEST(Base64Test, BinaryRoundTripWithoutLineBreaks)
{
    QByteArray data;
    for (int i = 0; i < 3 * 256 + 1; ++i)
        data.append(char(i % 256));
    const QString text = Base64::encode(data);
    EXPECT_FALSE(text.contains(u'\n'));
    EXPECT_FALSE(text.contains(u'\r'));
    EXPECT_EQ(Base64::decode(text), std::optional<QByteArray>(data));
}

TEST(Base64Test, RefusedTexts)
{
    const QString refused[] = {
        QStringLiteral("Zm9vY"),         // length 5
        QStringLiteral("Zm9"),           // length 3
        QStringLiteral("Zm9v\n"),        // a line break makes the length wrong
        QStringLiteral("Zm9vYmF\u00e9"), // not ASCII, although 8 long
        QStringLiteral("Zm9\u20ac"),     // not ASCII
    };
    for (const QString &text : refused)
        EXPECT_FALSE(Base64::decode(text).has_value()) << text.toStdString();
}

TEST(Base64Test, CharactersOutsideTheAlphabetCountAsZeroBits)
{
    EXPECT_EQ(Base64::decode(QStringLiteral("Zm9v!!!!")),
              std::optional<QByteArray>(QByteArray("foo\0\0\0", 6)));
    // A line break inside a group of the right length is not skipped: it is zero bits too.
    EXPECT_EQ(Base64::decode(QStringLiteral("Zm9\nYmFy")),
              std::optional<QByteArray>(QByteArray("fo@bar")));
}

TEST(Base64Test, OnlyTrailingPaddingIsDropped)
{
    // Padding only: nothing remains, so no bytes.
    EXPECT_EQ(Base64::decode(QStringLiteral("====")), std::optional<QByteArray>(QByteArray()));
    // "=" inside the text is outside the alphabet, not an end.
    EXPECT_EQ(Base64::decode(QStringLiteral("Zg==Zg==")),
              std::optional<QByteArray>(QByteArray("f\0\0f", 4)));
}

} // namespace
