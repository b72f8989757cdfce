#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "tests/support/TempEnvironment.h"

#include <QStringDecoder>

namespace {

QVariantMap parsed(const QByteArray &body)
{
    AppXMLResponse response;
    EXPECT_FALSE(response.processResponse(nullptr, body));
    return response.rootObject();
}

// The reply as read by always decoding the body and removing what XML 1.0 does not allow
// before parsing, or parsing it as it came when it is not UTF-8.
QVariantMap parsedAfterFullCleaning(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    XMLResponse response;
    response.processResponse(
        nullptr, decoder.hasError() ? body : KolvoAdditions::validXMLString(text).toUtf8());
    return response.rootObject();
}

class AppXMLResponseTest : public TempEnvironment
{
};

// Bodies with nothing to clean are parsed without the cleaning pass; the tree must be the one
// that cleaning every body gives.
TEST_F(AppXMLResponseTest, TheTreeIsTheOneThatCleaningEveryBodyGives)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        QString text; // of <v>; null: the tree is empty
    };
    const Case cases[] = {
        {"plain", "<r><v>plain</v></r>", QStringLiteral("plain")},
        {"tab, line feed, carriage return", "<r><v>a\tb\nc\r\nd</v></r>",
         QStringLiteral("a\tb\nc\nd")},
        {"C0 controls",
         "<r><v>a\x01\x08\x0b\x0c\x0e\x1f"
         "b</v></r>",
         QStringLiteral("ab")},
        {"NUL", QByteArray("<r><v>a\0b</v></r>", 17), QStringLiteral("ab")},
        {"U+FFFE",
         "<r><v>a\xef\xbf\xbe"
         "b</v></r>",
         QStringLiteral("ab")},
        {"U+FFFF",
         "<r><v>a\xef\xbf\xbf"
         "b</v></r>",
         QStringLiteral("ab")},
        {"U+FFFD and other non-ASCII",
         "<r><v>\xef\xbf\xbd\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80</v></r>",
         QString::fromUtf8("\xef\xbf\xbd\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80")},
        {"DEL and C1 controls stay",
         "<r><v>a\x7f\xc2\x85"
         "b</v></r>",
         QString::fromUtf8("a\x7f\xc2\x85"
                           "b")},
        {"byte-order mark", "\xef\xbb\xbf<r><v>x</v></r>", QStringLiteral("x")},
        // Decoding drops the mark, and the declaration then decides how the bytes read.
        {"byte-order mark and a Latin-1 declaration",
         "\xef\xbb\xbf<?xml version='1.0' encoding='ISO-8859-1'?><r><v>\xc3\xa9</v></r>",
         QString::fromUtf8("\xc3\x83\xc2\xa9")},
        {"Latin-1, not UTF-8", "<?xml version='1.0' encoding='ISO-8859-1'?><r><v>\xe9</v></r>",
         QString::fromUtf8("\xc3\xa9")},
        {"not UTF-8 with a control character", "<r><v>\xe9\x01</v></r>", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap root = parsed(c.body);
        EXPECT_EQ(root, parsedAfterFullCleaning(c.body));
        EXPECT_EQ(AppXMLResponse::textForKey(root, QStringLiteral("v")), c.text);
        EXPECT_EQ(root.isEmpty(), c.text.isNull());
    }
}

// The check reads long bodies in blocks: a character to remove is found at any offset, also
// across a block's end, and among characters that share its first byte.
TEST_F(AppXMLResponseTest, ACharacterToRemoveIsFoundWhereverItIs)
{
    // U+FE0F and U+FF01 start with 0xEF as U+FFFE and U+FFFF do, and stay.
    const QByteArray lookAlikes = "\xef\xb8\x8f\xef\xbc\x81";
    const QByteArray removed[] = {"\x01", "\x1f", "\x0b", "\xef\xbf\xbe", "\xef\xbf\xbf"};
    for (const QByteArray &bad : removed) {
        for (int offset = 0; offset < 48; ++offset) {
            SCOPED_TRACE(bad.toHex().toStdString() + " at " + std::to_string(offset));
            const QByteArray before = lookAlikes + QByteArray(offset, 'x');
            const QByteArray body = "<r><v>" + before + bad + "y</v></r>";
            const QVariantMap root = parsed(body);
            ASSERT_EQ(AppXMLResponse::textForKey(root, QStringLiteral("v")),
                      QString::fromUtf8(before + "y"));
            ASSERT_EQ(root, parsedAfterFullCleaning(body));
        }
    }
    const QByteArray clean = "<r><v>" + lookAlikes.repeated(20) + "\t\n\r</v></r>";
    EXPECT_EQ(AppXMLResponse::textForKey(parsed(clean), QStringLiteral("v")),
              QString::fromUtf8(lookAlikes.repeated(20) + "\t\n\n"));
}

} // namespace
