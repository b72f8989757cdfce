/*
 * Checks how plain message text is cut into text and link nodes, and how the helpers strip or swap
 * a link's prefix. Most cases are tables of input and expected nodes, written in a short form by
 * describe(). One test installs the parser into the styled text parser, a setting shared by the
 * whole process, so TearDown takes it out again after each test.
 */
#include "Classes/conversations/MessageLinkParser.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/text/StyledTextParser.h"
#include "tests/shell/ShellFixture.h"

class MessageLinkParserTest : public ShellFixture
{
protected:
    void TearDown() override
    {
        // Done for each test, since a parser left installed would also act on texts in later
        // tests.
        StyledTextParser::setURLParser(nullptr);
        ShellFixture::TearDown();
    }

    // "text|" or "link(text->target)|" per node.
    static QString describe(const QList<StyledTextNode> &nodes)
    {
        QString out;
        for (const StyledTextNode &node : nodes) {
            // Text and address are filled in by one call, so a "%2" inside a message is not
            // mistaken for a place to fill.
            if (node.isLink())
                out += u"link(%1->%2)|"_s.arg(node.text, node.URL);
            else
                out += u"%1|"_s.arg(node.text);
        }
        return out;
    }
};

TEST_F(MessageLinkParserTest, SplitsTextIntoTextAndLinks)
{
    // The bundle's first URL scheme is "kolvo".
    ASSERT_EQ(Bundle::urlSchemes().value(0), u"kolvo"_s);
    const struct
    {
        QString text;
        QString nodes;
    } cases[] = {
        {u"Call tel://123 now"_s, u"Call |link(123->tel://123)| now|"_s},
        {u"see http://abc, ok"_s, u"see |link(http://abc,->http://abc)| ok|"_s},
        {u"HTTPS://Example.org/a?b=1&c=2."_s,
         u"link(HTTPS://Example.org/a?b=1&c=2.->HTTPS://Example.org/a?b=1&c=2)|"_s},
        {u"ZARNIK://settings"_s, u"link(settings->kolvo://settings)|"_s},
        {u"xhttp://y"_s, u"x|link(http://y->http://y)|"_s},
        // Both ways of writing mail links give the standard target.
        {u"mailto://ann@example.org!"_s, u"link(ann@example.org!->mailto:ann@example.org)|"_s},
        {u"mailto:bob@example.org"_s, u"link(bob@example.org->mailto:bob@example.org)|"_s},
        {u"tel://+1 (555) 222-3333"_s, u"link(+1->tel://+1)| (555) 222-3333|"_s},
        {u"tel://+1(555)222-3333."_s, u"link(+1(555)222-3333.->tel://+1(555)222-3333)|"_s},
        // Codes that dial services, and words that are no numbers, stay text.
        {u"tel://**21*555#"_s, u"tel://**21*555#|"_s},
        {u"tel://%2A%2A21"_s, u"tel://%2A%2A21|"_s},
        {u"tel://abc then http://x"_s, u"tel://abc then |link(http://x->http://x)|"_s},
        {u"mailto://nobody"_s, u"mailto://nobody|"_s},
        {u"just http://"_s, u"just http://|"_s},
        // A word ends at any white space.
        {u"a http://x\nb"_s, u"a |link(http://x->http://x)|\nb|"_s},
        {u"http://x\tb"_s, u"link(http://x->http://x)|\tb|"_s},
        {u"http://x\u00A0b"_s, u"link(http://x->http://x)|\u00A0b|"_s},
        {u"http://x\u3000b"_s, u"link(http://x->http://x)|\u3000b|"_s},
        // Right-to-left text around a link keeps its characters and order.
        {u"שלום http://x.il עולם"_s, u"שלום |link(http://x.il->http://x.il)| עולם|"_s},
        {u"no links here"_s, u"no links here|"_s},
        {u""_s, u""_s},
    };
    // An empty text gives no node at all, hence the empty string in the last case.
    for (const auto &c : cases)
        EXPECT_EQ(describe(MessageLinkParser::nodesForText(c.text)), c.nodes)
            << c.text.toStdString();
}

TEST_F(MessageLinkParserTest, LongTextsKeepEveryCharacter)
{
    const struct
    {
        const char *name;
        QString text;
        int links;
    } cases[] = {
        {"huge word", u"http://"_s + QString(20000, u'a'), 1},
        {"huge word without scheme", QString(20000, u'b'), 0},
        {"ten thousand characters of links",
         QString(u"http://a.b tel://12 x "_s).repeated(10000 / 22 + 1).left(10000), 909},
    };
    for (const auto &c : cases) {
        const QList<StyledTextNode> nodes = MessageLinkParser::nodesForText(c.text);
        // Put together again from the nodes, to prove that no character is lost, doubled or moved.
        QString joined;
        int links = 0;
        for (const StyledTextNode &node : nodes) {
            // isLink() counts as 0 or 1.
            links += node.isLink();
            // Display texts lose only the tel prefix here.
            joined += node.isLink() && node.URL.startsWith(u"tel://"_s) ? u"tel://"_s + node.text
                                                                        : node.text;
        }
        EXPECT_EQ(joined, c.text) << c.name;
        EXPECT_EQ(links, c.links) << c.name;
    }
}

TEST_F(MessageLinkParserTest, InstalledIntoTheStyledTextParser)
{
    // From here on, styled text parsers that ask for links use this parser.
    MessageLinkParser::install();
    // Entities are read first, so escaped message text reaches link detection as typed.
    StyledTextParser parser(false, true);
    parser.parseXHTML(u"a&amp;b tel://5&lt;5 <b>tel://555</b>"_s);
    const QList<StyledTextNode> nodes = parser.nodes();
    QStringList links;
    for (const StyledTextNode &node : nodes)
        if (node.isLink())
            links << node.URL;
    EXPECT_EQ(links, QStringList{u"tel://555"_s});

    // Callers that do not ask for links get none.
    StyledTextParser plain(false, false);
    // The parser is still installed here. What differs from the case above is the second
    // constructor argument, now false.
    plain.parseXHTML(u"tel://555"_s);
    for (const StyledTextNode &node : plain.nodes())
        EXPECT_FALSE(node.isLink());
}

TEST_F(MessageLinkParserTest, PrefixHelpersActOnlyAtTheStart)
{
    const struct
    {
        // The helpers share one signature, so a single table can run them all.
        QString (*op)(const QString &);
        QString in;
        QString out;
    } cases[] = {
        {&MessageLinkParser::stringByRemovingTelephonePrefix, u"TEL://1"_s, u"1"_s},
        {&MessageLinkParser::stringByRemovingTelephonePrefix, u"x tel://1"_s, u"x tel://1"_s},
        {&MessageLinkParser::stringByRemovingMailtoPrefix, u"MailTo://a@b"_s, u"a@b"_s},
        {&MessageLinkParser::stringByRemovingMailtoPrefix, u"mailto:a@b"_s, u"a@b"_s},
        {&MessageLinkParser::stringByRemovingZarnikPrefix, u"zarnik://s"_s, u"s"_s},
        {&MessageLinkParser::stringByReplacingScheme, u"Zarnik://s/t"_s, u"kolvo://s/t"_s},
        {&MessageLinkParser::stringByReplacingScheme, u"http://zarnik://"_s, u"http://zarnik://"_s},
        {&MessageLinkParser::trimmedText, u"\n\"http://a.b/c\",\r\n"_s, u"http://a.b/c"_s},
        {&MessageLinkParser::trimmedText, u"!?."_s, u""_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.op(c.in), c.out) << c.in.toStdString();
}
