/*
 * Feeds XML bodies to XMLResponse and inspects the resulting tree of QVariantMap, QVariantList and
 * text. Attributes and child elements become keys of their parent's map, repeated children become
 * a list, and textOfElement() reads an element's own text. Malformed input is not reported as an
 * error but shows as an empty tree. Later tests cover hostile documents, libxml2's process-wide
 * error handler and parsing on several threads.
 */
#include "platform/net/XMLResponse.h"
#include "tests/support/TempEnvironment.h"

#include <QElapsedTimer>
#include <QFile>

#include <libxml/xmlerror.h>

#include <thread>

namespace {

// Expects no error even for malformed bodies, because processResponse() reports those through an
// empty tree. Callers therefore check the returned map.
QVariantMap parse(const QByteArray &xml)
{
    XMLResponse response;
    EXPECT_FALSE(response.processResponse(nullptr, xml));
    return response.rootObject();
}

// Every text anywhere in the tree, joined; for checking that nothing leaked in.
QString allText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        QString text;
        const QVariantMap map = value.toMap();
        // Keys are collected along with values, so an unexpected element or attribute name shows
        // up too.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            text += it.key() + allText(it.value());
        return text;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QString text;
        for (const QVariant &item : value.toList())
            text += allText(item);
        return text;
    }
    return value.toString();
}

// Builds depth elements inside each other around one text: nested(2) gives <a><a>x</a></a>.
QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + "x" + QByteArray("</a>").repeated(depth);
}

class XMLResponseTest : public TempEnvironment
{
};

TEST_F(XMLResponseTest, AttributesChildrenAndText)
{
    const QVariantMap root = parse(R"(<?xml version="1.0"?>
<anything version="2" lang="en">
  <user id="7"><name>Ana</name></user>
  <error><message>Bad &amp; worse &#x263A;</message><id>inactive</id></error>
</anything>)");

    EXPECT_EQ(root.value(QStringLiteral("version")), QVariant(QStringLiteral("2")));
    EXPECT_EQ(root.value(QStringLiteral("lang")), QVariant(QStringLiteral("en")));
    // Layout between child elements is not text.
    EXPECT_TRUE(XMLResponse::textOfElement(root).isNull());

    const QVariantMap user = root.value(QStringLiteral("user")).toMap();
    EXPECT_EQ(user.value(QStringLiteral("id")).toString(), QStringLiteral("7"));
    EXPECT_EQ(XMLResponse::textOfElement(user.value(QStringLiteral("name")).toMap()),
              QStringLiteral("Ana"));

    const QVariantMap error = root.value(QStringLiteral("error")).toMap();
    EXPECT_EQ(XMLResponse::textOfElement(error.value(QStringLiteral("message")).toMap()),
              QString::fromUtf8("Bad & worse ☺"));
    EXPECT_EQ(XMLResponse::textOfElement(error.value(QStringLiteral("id")).toMap()),
              QStringLiteral("inactive"));
}

// The three m elements are collected in order although another element stands between the first
// two.
TEST_F(XMLResponseTest, RepeatedChildrenBecomeAListInDocumentOrder)
{
    const QVariantMap root =
        parse("<r><m n='1'/><other/><m n='2'><t>two</t></m><m n='3'/><single n='s'/></r>");

    const QVariantList messages = root.value(QStringLiteral("m")).toList();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].toMap().value(QStringLiteral("n")).toString(), QStringLiteral("1"));
    EXPECT_EQ(messages[1].toMap().value(QStringLiteral("n")).toString(), QStringLiteral("2"));
    EXPECT_EQ(XMLResponse::textOfElement(messages[1].toMap().value(QStringLiteral("t")).toMap()),
              QStringLiteral("two"));
    EXPECT_EQ(messages[2].toMap().value(QStringLiteral("n")).toString(), QStringLiteral("3"));
    // A name that occurs once stays a map.
    EXPECT_EQ(root.value(QStringLiteral("single")).typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(root.value(QStringLiteral("other")).typeId(), QMetaType::QVariantMap);
}

TEST_F(XMLResponseTest, TextAccessorCases)
{
    struct Case
    {
        QByteArray xml;
        QString expected; // null: no text
    };
    // The rows separate no text from blank text: an empty element gives null, while three spaces
    // are kept as they are. Text split by a comment or a child element is joined, so "one<c/>two"
    // reads "onetwo".
    const std::vector<Case> cases = {
        {"<r><v/></r>", QString()},
        {"<r><v></v></r>", QString()},
        {"<r><v>plain</v></r>", QStringLiteral("plain")},
        {"<r><v>  padded  </v></r>", QStringLiteral("  padded  ")},
        {"<r><v>   </v></r>", QStringLiteral("   ")},
        {"<r><v><![CDATA[<b>&</b>]]></v></r>", QStringLiteral("<b>&</b>")},
        {"<r><v>a<!-- note -->b</v></r>", QStringLiteral("ab")},
        {"<r><v>one<c/>two</v></r>", QStringLiteral("onetwo")},
        {"<r><v>&lt;&gt;&quot;&apos;&#65;</v></r>", QStringLiteral("<>\"'A")},
        {"<r><v>\xc3\xa9t\xc3\xa9</v></r>", QString::fromUtf8("été")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        const QVariantMap root = parse(c.xml);
        const QString text = XMLResponse::textOfElement(root.value(QStringLiteral("v")).toMap());
        EXPECT_EQ(text, c.expected);
        // QString treats null and empty as equal, so the null state has to be compared on its own.
        EXPECT_EQ(text.isNull(), c.expected.isNull());
    }
    EXPECT_TRUE(XMLResponse::textOfElement(QVariantMap()).isNull());
}

TEST_F(XMLResponseTest, AttributeValuesAndNameClashes)
{
    const QVariantMap root =
        parse("<r a='x &amp; y &#x41;' id='attribute' p:q='prefixed' xmlns:p='urn:p'>"
              "<id>child</id><p:e>pe</p:e></r>");
    EXPECT_EQ(root.value(QStringLiteral("a")).toString(), QStringLiteral("x & y A"));
    // A child element takes the place of an attribute of the same name.
    EXPECT_EQ(XMLResponse::textOfElement(root.value(QStringLiteral("id")).toMap()),
              QStringLiteral("child"));
    EXPECT_EQ(root.value(QStringLiteral("p:q")).toString(), QStringLiteral("prefixed"));
    EXPECT_EQ(XMLResponse::textOfElement(root.value(QStringLiteral("p:e")).toMap()),
              QStringLiteral("pe"));
    // Namespace declarations are not attributes.
    EXPECT_FALSE(root.contains(QStringLiteral("xmlns:p")));
}

TEST_F(XMLResponseTest, BodiesThatAreNotWellFormedGiveAnEmptyTree)
{
    // The last body has an explicit length of 8 so that its zero byte and the closing tag after it
    // are included.
    const std::vector<QByteArray> bodies = {
        QByteArray(),
        "not xml at all",
        "{\"json\": true}",
        "<r><a>unclosed</r>",
        "<r><a>truncated",
        "<r>\x01</r>",
        "<r>\xff\xfe invalid utf-8</r>",
        "<r>\xc3\x28</r>",
        "<r/><second/>",
        QByteArray("<r>\0</r>", 8),
    };
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_TRUE(parse(body).isEmpty());
    }
}

// A global counter, because the handler is a plain C function and its context pointer is not used
// here.
int g_genericErrors = 0;
void countGenericError(void *, const char *, ...)
{
    ++g_genericErrors;
}

// Installs a counting handler as another user of libxml2 would. Parsing must neither call it nor
// replace it: the count is 0 after the parse and 1 after the message sent by hand.
TEST_F(XMLResponseTest, ParsingLeavesOtherLibxml2ErrorHandlersInPlace)
{
    xmlSetGenericErrorFunc(nullptr, countGenericError);
    // A body that is not in its declared encoding: the decoder reports on the generic channel.
    EXPECT_TRUE(parse("<?xml version='1.0' encoding='SHIFT_JIS'?><r>\x81</r>").isEmpty());
    const int duringParse = g_genericErrors;
    xmlGenericError(xmlGenericErrorContext, "after");
    const int afterParse = g_genericErrors;
    // Passing null puts libxml2's default handler back, so later tests do not call the counter.
    // Both counts are stored first and checked afterwards, so the handler is restored whatever
    // they are.
    xmlSetGenericErrorFunc(nullptr, nullptr);
    EXPECT_EQ(duringParse, 0);
    EXPECT_EQ(afterParse, 1);
}

TEST_F(XMLResponseTest, ANewBodyReplacesTheOldTree)
{
    XMLResponse response;
    EXPECT_FALSE(response.processResponse(nullptr, "<r><a>1</a></r>"));
    EXPECT_TRUE(response.rootObject().contains(QStringLiteral("a")));
    // A failed parse must also clear the old tree, or callers would read data from the previous
    // reply.
    EXPECT_FALSE(response.processResponse(nullptr, "garbage"));
    EXPECT_TRUE(response.rootObject().isEmpty());
}

// Each of the nine levels repeats the one below ten times, so lol9 would expand to 10^9 copies of
// "lol", about 3 billion characters. It is used in an attribute and in text, as both can trigger
// expansion.
TEST_F(XMLResponseTest, EntityExpansionBombsAreNotExpanded)
{
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        bomb += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        const QByteArray previous = i == 1 ? "&lol;" : "&lol" + QByteArray::number(i - 1) + ";";
        bomb += previous.repeated(10) + "\">";
    }
    bomb += "]><lolz a=\"&lol9;\"><v>&lol9;</v></lolz>";

    QElapsedTimer clock;
    clock.start();
    const QVariantMap root = parse(bomb);
    EXPECT_LT(clock.elapsed(), 5000);
    // The limit covers keys and text together and leaves room for an unexpanded remainder, since
    // the tree need not be empty.
    EXPECT_LT(allText(root).size(), 1000);
}

// Tries a file URL, a bare path, a parameter entity, an external DTD and an XInclude. The marker
// text is in the target file and also in a default attribute of the DTD, so loading either one
// would be noticed.
TEST_F(XMLResponseTest, ExternalEntitiesAreNeverRead)
{
    const QString secretPath = tempPath(QStringLiteral("secret.txt"));
    {
        QFile secret(secretPath);
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("TOPSECRET");
    }
    const QByteArray dtdPath = tempPath(QStringLiteral("evil.dtd")).toUtf8();
    {
        QFile dtd(QString::fromUtf8(dtdPath));
        ASSERT_TRUE(dtd.open(QIODevice::WriteOnly));
        dtd.write("<!ENTITY leak SYSTEM \"file://" + secretPath.toUtf8() +
                  "\"><!ATTLIST r leaked CDATA \"TOPSECRET\">");
    }
    const QByteArray url = "file://" + secretPath.toUtf8();
    const std::vector<QByteArray> documents = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + url + "\">]><r><v>&x;</v></r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secretPath.toUtf8() + "\">]><r a='b'>&x;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtdPath + "\"> %p;]><r>&leak;</r>",
        "<!DOCTYPE r SYSTEM \"file://" + dtdPath + "\"><r>&leak;</r>",
        "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + url +
            "\" parse=\"text\"/></r>",
    };
    for (const QByteArray &document : documents) {
        SCOPED_TRACE(document.toStdString());
        EXPECT_FALSE(allText(parse(document)).contains(QLatin1String("TOPSECRET")));
    }
}

TEST_F(XMLResponseTest, DeepNestingIsRefusedWithoutCrashing)
{
    // Within the limit the tree is whole.
    QVariantMap element = parse(nested(200));
    // The root is already the first element, so 199 steps down lead to the 200th, which holds the
    // text.
    for (int depth = 1; depth < 200; ++depth) {
        ASSERT_TRUE(element.contains(QStringLiteral("a"))) << depth;
        element = element.value(QStringLiteral("a")).toMap();
    }
    EXPECT_EQ(XMLResponse::textOfElement(element), QStringLiteral("x"));

    EXPECT_TRUE(parse(nested(XMLResponse::kMaxDepth + 50)).isEmpty());
    EXPECT_TRUE(parse(nested(100000)).isEmpty());
}

// Each round uses its own XMLResponse, and the threads share just the unchanging input. A round
// counts only if all 200 items are there, so 4 threads with 20 rounds each must give 80.
TEST_F(XMLResponseTest, RepliesParseOnSeveralThreadsAtOnce)
{
    QByteArray xml = "<r>";
    for (int i = 0; i < 200; ++i)
        xml += "<item n='" + QByteArray::number(i) + "'>text</item>";
    xml += "</r>";
    std::atomic<int> good = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                XMLResponse response;
                response.processResponse(nullptr, xml);
                if (response.rootObject().value(QStringLiteral("item")).toList().size() == 200)
                    ++good;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), 80);
}

} // namespace
