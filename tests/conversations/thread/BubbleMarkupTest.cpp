#include "Classes/conversations/thread/BubbleMarkup.h"
#include "Classes/conversations/Emotifier.h"
#include "Classes/conversations/MessageLinkParser.h"
#include "Classes/shell/styles/Themer.h"
#include "platform/foundation/Device.h"
#include "platform/ui/text/StyledText.h"
#include "tests/shell/ShellFixture.h"

class BubbleMarkupTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        markLaunchedBefore();
        Themer::resetSharedInstanceForTesting();
        Emotifier::sharedInstance().resetEmoticons();
        Device::current().setFacts(Device::phoneFacts());
        BubbleMarkup::setSearchText({});
    }
    void TearDown() override
    {
        BubbleMarkup::setSearchText({});
        Themer::resetSharedInstanceForTesting();
        Emotifier::sharedInstance().resetEmoticons();
        ShellFixture::TearDown();
    }

    static QString smile() { return Emotifier::sharedInstance().tagForCode(u":)"_s, false); }
    static QString span(const QString &inner)
    {
        return BubbleMarkup::kMatchOpen + inner + BubbleMarkup::kMatchClose;
    }
    // The markup must still parse into the same text, so a span never broke a tag or entity.
    static QString textOf(const QString &markup)
    {
        return StyledText::textFromXHTML(markup, false, false)->plainText();
    }
};

TEST_F(BubbleMarkupTest, TextIsEscapedLinkedAndEmotified)
{
    ASSERT_FALSE(smile().isEmpty());
    struct Case
    {
        QString text;
        bool emoticons;
        QString expected;
    };
    const QList<Case> cases = {
        {u"a & b \"c\" 'd' <e>"_s, true, u"a &amp; b &quot;c&quot; &#39;d&#39; &lt;e&gt;"_s},
        {u"hi :)"_s, true, u"hi "_s + smile()},
        {u"hi :)"_s, false, u"hi :)"_s},
        {u"write ann@example.com"_s, false, u"write mailto://ann@example.com"_s},
        {u"call 5551234567 now"_s, false, u"call tel://5551234567 now"_s},
        // Lines stay lines with or without emoticons.
        {u"one\ntwo"_s, false, u"one<br />two"_s},
        {u"one\r\ntwo"_s, true, u"one<br />two"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BubbleMarkup::markupForText(c.text, false, c.emoticons, {}), c.expected)
            << c.text.toStdString();
}

TEST_F(BubbleMarkupTest, SearchHighlightMarksTextOnly)
{
    struct Case
    {
        QString text;
        QString search;
        QString expected;
    };
    const QList<Case> cases = {
        // Each match keeps its own case.
        {u"ABCabc"_s, u"abc"_s, span(u"ABC"_s) + span(u"abc"_s)},
        {u"say abc"_s, u"B"_s, u"say a"_s + span(u"b"_s) + u"c"_s},
        // Entities and tags are never cut: searching their insides finds nothing.
        {u"a & b"_s, u"amp"_s, u"a &amp; b"_s},
        {u"x < y"_s, u"lt"_s, u"x &lt; y"_s},
        {u"tom's"_s, u"39"_s, u"tom&#39;s"_s},
        {u"hi :)"_s, u"img"_s, u"hi "_s + smile()},
        {u"hi :)"_s, u"png"_s, u"hi "_s + smile()},
        {u"hi :)"_s, u"src"_s, u"hi "_s + smile()},
        // A searched special character matches its entity whole.
        {u"a & b"_s, u"&"_s, u"a "_s + span(u"&amp;"_s) + u" b"_s},
        // A searched code finds its picture.
        {u"hi :)"_s, u":)"_s, u"hi "_s + span(smile())},
        // Words holding a link are wrapped whole, whatever the scheme and case.
        {u"see http://abcd"_s, u"bc"_s, u"see "_s + span(u"http://abcd"_s)},
        {u"see HTTPS://xbcd.com/bc"_s, u"bc"_s, u"see "_s + span(u"HTTPS://xbcd.com/bc"_s)},
        {u"go zarnik://thread/bc"_s, u"bc"_s, u"go "_s + span(u"zarnik://thread/bc"_s)},
        {u"go tel://5550001234"_s, u"000"_s, u"go "_s + span(u"tel://5550001234"_s)},
        {u"ann@bc.com"_s, u"bc"_s, span(u"mailto://ann@bc.com"_s)},
        {u"x http://abcd"_s, u"zz"_s, u"x http://abcd"_s},
        // Several words: matched across the text, never so that a link is cut.
        {u"big cat sat"_s, u"G C"_s, u"bi"_s + span(u"g c"_s) + u"at sat"_s},
        {u"go http://bc.com now"_s, u"go http"_s, u"go http://bc.com now"_s},
        {u"go http://bc.com now"_s, u"go http://bc.com"_s, span(u"go http://bc.com"_s) + u" now"_s},
    };
    for (const Case &c : cases) {
        const QString markup = BubbleMarkup::markupForText(c.text, false, true, c.search);
        EXPECT_EQ(markup, c.expected) << c.text.toStdString() << " / " << c.search.toStdString();
        // The highlight adds no text of its own.
        EXPECT_EQ(textOf(markup), textOf(BubbleMarkup::markupForText(c.text, false, true, {})))
            << c.text.toStdString() << " / " << c.search.toStdString();
    }
}

TEST_F(BubbleMarkupTest, BlankSearchLeavesTheMarkup)
{
    for (const QString &search : {QString(), u""_s, u"  \t"_s})
        EXPECT_EQ(BubbleMarkup::markupForText(u"abc & d"_s, false, true, search), u"abc &amp; d"_s);
}

TEST_F(BubbleMarkupTest, HighlightedLinkKeepsItsWholeTarget)
{
    const QString markup =
        BubbleMarkup::markupForText(u"see https://example.com/abc/page"_s, false, true, u"abc"_s);
    MessageLinkParser::install();
    std::unique_ptr<StyledText> text = StyledText::textFromXHTML(markup);
    QStringList targets;
    for (const StyledTextNode &node : text->nodes()) {
        if (node.isLink())
            targets << node.URL;
    }
    EXPECT_EQ(targets, QStringList{u"https://example.com/abc/page"_s});
}

TEST_F(BubbleMarkupTest, ApplicationSearchTextIsUsed)
{
    BubbleMarkup::setSearchText(u"cat"_s);
    EXPECT_EQ(BubbleMarkup::markupForText(u"a cat"_s, false), u"a "_s + span(u"cat"_s));
    BubbleMarkup::setSearchText({});
    EXPECT_EQ(BubbleMarkup::markupForText(u"a cat"_s, false), u"a cat"_s);
}

// A search text cut inside a character outside the basic plane (half of a surrogate pair) finds
// no half of a character: a span never parts the two halves, and the bubble shows its text.
TEST_F(BubbleMarkupTest, TheHighlightMarksWholeCharactersOnly)
{
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString high(grin.at(0));
    const QString low(grin.at(1));
    struct Case
    {
        QString text;
        QString search;
        QString expected;
    };
    const QList<Case> cases = {
        {u"a"_s + grin + u"b"_s, high, u"a"_s + grin + u"b"_s},
        {u"a"_s + grin + u"b"_s, low, u"a"_s + grin + u"b"_s},
        {u"a"_s + grin + u"b"_s, u"a"_s + high, u"a"_s + grin + u"b"_s},
        {u"a"_s + grin + u"b"_s, low + u"b"_s, u"a"_s + grin + u"b"_s},
        {u"a"_s + grin + u"b"_s, grin, u"a"_s + span(grin) + u"b"_s},
        {u"x"_s + grin + grin + grin, grin + grin, u"x"_s + span(grin + grin) + grin},
        // Several words are matched across the text on whole characters too.
        {u"hi "_s + grin + u" you"_s, u"hi "_s + high, u"hi "_s + grin + u" you"_s},
        {u"hi "_s + grin + u" you"_s, u"I "_s + grin, u"h"_s + span(u"i "_s + grin) + u" you"_s},
    };
    for (const Case &c : cases) {
        const QString markup = BubbleMarkup::markupForText(c.text, false, true, c.search);
        EXPECT_EQ(markup, c.expected) << c.text.toStdString() << " / " << c.search.toStdString();
        EXPECT_EQ(textOf(markup), c.text)
            << c.text.toStdString() << " / " << c.search.toStdString();
    }
}
