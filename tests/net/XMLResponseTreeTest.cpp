/*
 * Feeds XML text to XMLResponse and checks the QVariantMap it builds. One test runs a table of
 * awkward documents and compares each map with the one dom_reply_tree::parse gives for the same
 * bytes; the other two state literal values, so a mistake shared by both builders would still show
 * there. Documents go in through parseTree(), and messagesReply() generates the long ones,
 * numbering their messages so that order and content can be checked one by one.
 */
#include "DomReplyTree.h"
#include "platform/net/XMLResponse.h"
#include "tests/support/TempEnvironment.h"
#include "tools/fakeservice/FakeService.h"

namespace {

// processResponse() is expected to return false for malformed documents as well as good ones, so
// its result does not tell them apart. Callers look at the map instead, which is empty for a
// refused document.
QVariantMap parseTree(const QByteArray &xml)
{
    XMLResponse response;
    EXPECT_FALSE(response.processResponse(nullptr, xml));
    return response.rootObject();
}

// A get_messages reply of `count` messages, laid out as the service lays it out.
QByteArray messagesReply(int count)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<response status=\"ok\">\n"
                     "  <server_time>2011-03-04 17:22:05.123 +0000</server_time>\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The sender repeats after fifty messages, so messages 0 and 50 share one source. The
        // server_message_id starts at 4294967296, which is 2 to the 32nd, so an id held in 32 bits
        // would come back wrong.
        xml += "  <message source=\"+1555" + QByteArray::number(2000000 + i % 50) +
               "\" source_service_id=\"0\" is_new=\"True\" time_stamp=\"2011-03-04 "
               "17:22:05.123\">\n    <text>Message " +
               n +
               " &amp; more</text>\n    <receiver destination=\"+15550001111\" "
               "destination_service_id=\"0\" status=\"unknown\" server_message_id=\"" +
               QByteArray::number(4294967296LL + i) + "\"/>\n  </message>\n";
    }
    return xml + "</response>\n";
}

class XMLResponseTreeTest : public TempEnvironment
{
};

// Whatever the document, the tree is the one built from libxml2's document tree by the same
// rules: names, attributes, text, lists, entities left out, the depth limit.
TEST_F(XMLResponseTreeTest, TheTreeIsTheOneTheDocumentTreeGives)
{
    // Several cases share this DTD. The entity nest reaches plain text through e and an element
    // through el. The ATTLIST for c makes t a tokenised attribute, which XML trims and collapses:
    // ' a  b ' is read as 'a b'.
    const QByteArray entities = "<!DOCTYPE r [<!ENTITY e \"ent\"><!ENTITY amp2 \"&amp;\">"
                                "<!ENTITY el \"<b>in entity</b>tail\">"
                                "<!ENTITY nest \"&e;&el;\"><!ATTLIST r d CDATA 'defaulted'>"
                                "<!ATTLIST c t NMTOKENS #IMPLIED>]>";
    struct Case
    {
        // The name appears in failure messages. The flag empty is stated by hand because two
        // builders that both gave up would agree with each other and hide the failure.
        const char *name;
        QByteArray xml;
        bool empty;
    };
    // The UTF-16 body passes its length of 18 because it holds zero bytes, at which a plain C
    // string would end. The two depth cases pin the limit from both sides: kMaxDepth nested
    // elements give a tree, one more gives none.
    const std::vector<Case> cases = {
        {"fixture", FakeService::fixture(QStringLiteral("net/reply_tree.xml")), false},
        {"layout and mixed text", "<r>\n  <a>1</a>\n  x <b/> y\n</r>", false},
        {"blank text only", "<r>\n  \t</r>", false},
        {"non-ASCII blank between children", "<r>\xc2\xa0<a/>\xe2\x80\xa8</r>", false},
        {"non-ASCII text between children", "<r>\xc3\xa9<a/></r>", false},
        {"attribute and children of one name", "<r id='a'><id>1</id><id>2</id><id>3</id></r>",
         false},
        {"interleaved repeats", "<r><a/><b/><a x='1'/><b/><a>t</a></r>", false},
        {"namespaces", "<r xmlns='urn:d' xmlns:p='urn:p' p:a='1' b='2'><p:c/><c/><p:c/></r>",
         false},
        {"undeclared prefixes", "<r><p:a q:b='1'>t</p:a></r>", false},
        {"xml attributes", "<r xml:lang='en' xml:space='preserve'> </r>", false},
        {"CDATA and comments and PIs",
         "<r>a<![CDATA[<b>]]><!--c--><?pi x?>b<c><![CDATA[ ]]></c></r>", false},
        {"character references", "<r a='&#38;&#60;&#x263A;&amp;&lt;' b='&#38;#38;'>&#38;&amp;</r>",
         false},
        {"attribute normalisation", "<r a='one\ttwo\nthree\r\nfour'/>", false},
        {"entities in text", entities + "<r>x&e;y&amp2;z&el;&nest;<c t=' a  b '/></r>", false},
        {"entities in attributes",
         entities + "<r a='x&e;y&amp;z&amp2;w' b='&e;&e;' c='&#38;e;'><c t=' a  b '/></r>", false},
        {"an entity with markup in an attribute", entities + "<r b='&nest;'/>", true},
        {"an entity referenced twice", entities + "<r><a>&el;</a><a>&el;&el;</a></r>", false},
        {"empty elements", "<r><a/><a></a><b></b></r>", false},
        {"a messages reply", messagesReply(300), false},
        {"UTF-16 body", QByteArray("\xff\xfe<\0r\0>\0\xe9\0<\0/\0r\0>\0", 18), false},
        {"Latin-1 body", "<?xml version='1.0' encoding='ISO-8859-1'?><r a='\xe9'>\xe9</r>", false},
        {"byte-order mark", "\xef\xbb\xbf<r>x</r>", false},
        {"deepest allowed",
         QByteArray("<a>").repeated(XMLResponse::kMaxDepth) + "x" +
             QByteArray("</a>").repeated(XMLResponse::kMaxDepth),
         false},
        {"one level too deep",
         QByteArray("<a>").repeated(XMLResponse::kMaxDepth + 1) + "x" +
             QByteArray("</a>").repeated(XMLResponse::kMaxDepth + 1),
         true},
        {"undefined entity", "<r>&nope;</r>", true},
        {"two roots", "<r/><r/>", true},
        {"truncated", "<r><a>1</a>", true},
        {"entity loop", "<!DOCTYPE r [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><r>&a;</r>", true},
    };
    for (const Case &c : cases) {
        // Also labels a failure raised inside parseTree().
        SCOPED_TRACE(c.name);
        const QVariantMap tree = parseTree(c.xml);
        EXPECT_EQ(tree, dom_reply_tree::parse(c.xml));
        EXPECT_EQ(tree.isEmpty(), c.empty);
    }
}

TEST_F(XMLResponseTreeTest, EntitiesAndDefaultsAddNothingToTheTree)
{
    // In attribute a, &e; adds nothing while &amp; and &#38; each leave one ampersand, which gives
    // xy&z&w. In the text both entities drop out and the pieces 1, 2 and 3 join to 123; the
    // element inside el must not turn up as a child b.
    const QVariantMap root = parseTree("<!DOCTYPE r [<!ENTITY e \"ent\"><!ENTITY el \"<b>in</b>\">"
                                       "<!ATTLIST r d CDATA 'defaulted'>]>"
                                       "<r a='x&e;y&amp;z&#38;w'>1&e;2&el;3<c/></r>");
    EXPECT_EQ(root.value(QStringLiteral("a")).toString(), QStringLiteral("xy&z&w"));
    EXPECT_FALSE(root.contains(QStringLiteral("d")));
    EXPECT_FALSE(root.contains(QStringLiteral("b")));
    EXPECT_EQ(XMLResponse::textOfElement(root), QStringLiteral("123"));
    // A child that occurs once is stored as a map of its own, not as a list of one.
    EXPECT_EQ(root.value(QStringLiteral("c")).typeId(), QMetaType::QVariantMap);
}

TEST_F(XMLResponseTreeTest, TwentyThousandMessagesBecomeOneListInDocumentOrder)
{
    constexpr int kCount = 20000;
    const QByteArray xml = messagesReply(kCount);
    const QVariantMap root = parseTree(xml);

    EXPECT_EQ(root.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(XMLResponse::textOfElement(root.value(QStringLiteral("server_time")).toMap()),
              QStringLiteral("2011-03-04 17:22:05.123 +0000"));
    const QVariantList messages = root.value(QStringLiteral("message")).toList();
    // Stops here on a wrong size, since the loop indexes up to kCount - 1.
    ASSERT_EQ(messages.size(), kCount);
    for (int i = 0; i < kCount; ++i) {
        const QVariantMap message = messages[i].toMap();
        // Six entries are the four attributes source, source_service_id, is_new and time_stamp
        // plus the children text and receiver. The line breaks and blanks between the children
        // must not add a seventh.
        ASSERT_EQ(message.size(), 6) << i;
        ASSERT_EQ(XMLResponse::textOfElement(message.value(QStringLiteral("text")).toMap()),
                  QStringLiteral("Message %1 & more").arg(i))
            << i;
        const QVariantMap receiver = message.value(QStringLiteral("receiver")).toMap();
        ASSERT_EQ(receiver.value(QStringLiteral("server_message_id")).toString(),
                  QString::number(4294967296LL + i))
            << i;
        // The receiver has its four attributes and nothing else.
        ASSERT_EQ(receiver.size(), 4) << i;
    }
}

} // namespace
