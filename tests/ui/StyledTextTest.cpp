/*
 * Follows styled text from markup to pixels: the parser turns markup into a flat list of nodes,
 * StyledText lays them out for a font and width, and StyledTextLabel shows them and reports tapped
 * links. Parser tests compare nodes in a short written form, layout tests compare heights and hit
 * points with font metrics, and drawing tests read pixels. The URL parser, image resolver and
 * style sheet are global, so the fixture resets them around each test. A font and a width are set
 * before text is measured, drawn or hit-tested.
 */
#include "platform/ui/text/StyledText.h"
#include "platform/ui/styles/ShapeStyle.h"
#include "platform/ui/styles/SolidFillStyle.h"
#include "platform/ui/styles/StyleSheet.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/styles/TextStyle.h"
#include "platform/ui/text/StyledTextLabel.h"
#include "platform/ui/text/StyledTextParser.h"

#include "platform/ui/media/ImageLoader.h"
#include "tests/support/TempEnvironment.h"
#include "tools/fakeservice/FakeService.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QSet>

#include "MouseEvents.h"

#include <ostream>

using Kind = StyledTextNode::Kind;
using namespace Qt::StringLiterals;

namespace {

// Supplies known colours for class names and links, so that drawing tests can look for exact
// values.
class ClassSheet : public StyleSheet
{
public:
    ClassSheet()
    {
        registerStyle("matchingText", [](ControlState) {
            return Style::chain(
                {ShapeStyle::make(Shape::rectangle()), SolidFillStyle::make(Qt::yellow)});
        });
        registerStyle("productDescription", [](ControlState) {
            return TextStyle::make(SystemFont::systemFont(16), QColor(Qt::white));
        });
    }
    // Pure blue differs from the text and background colours used in these tests, so a blue pixel
    // can be taken as link ink.
    QColor linkTextColor() const override { return QColor(0, 0, 255); }
};

// A compact description of nodes: kind letter, text, and for links and images the URL.
QString describe(const QList<StyledTextNode> &nodes)
{
    // Bold, italic, class names and image sizes are left out, so tests about those read the nodes
    // directly.
    QStringList parts;
    for (const StyledTextNode &node : nodes) {
        switch (node.kind) {
        case Kind::Text:
            parts << QStringLiteral("T[%1]").arg(node.text);
            break;
        case Kind::Link:
            parts << QStringLiteral("L[%1|%2]").arg(node.text, node.URL);
            break;
        case Kind::Image:
            parts << QStringLiteral("I[%1]").arg(node.URL);
            break;
        case Kind::LineBreak:
            parts << QStringLiteral("BR");
            break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// The two flags turn on line break nodes and link detection; both are off unless a test asks. The
// list is returned by value because the parser ends with this function.
QList<StyledTextNode> parse(const QString &markup, bool lineBreaks = false, bool URLs = false)
{
    StyledTextParser parser(lineBreaks, URLs);
    parser.parseXHTML(markup);
    return parser.nodes();
}

// QImage::save() does not create missing directories, so they are made first. The assertion ends
// this helper only: a failed save is recorded, but the calling test carries on.
void writePng(const QString &path, QColor color, QSize size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path));
}

} // namespace

class StyledTextTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        StyleSheet::setGlobalStyleSheet(std::make_shared<ClassSheet>());
        // Clearing before as well as after means that a test starts from the defaults whatever ran
        // earlier.
        StyledTextParser::setURLParser(nullptr);
        StyledText::setImageResolver(nullptr);
    }
    void TearDown() override
    {
        StyledTextParser::setURLParser(nullptr);
        StyledText::setImageResolver(nullptr);
        StyleSheet::resetForTesting();
        TempEnvironment::TearDown();
    }
};

TEST_F(StyledTextTest, ParsesTheMarkupSubsetAndKeepsEverythingElseAsText)
{
    struct Case
    {
        const char *markup;
        const char *nodes;
    };
    // Entities are decoded once, so "&amp;amp;" becomes "&amp;" and not "&". Unknown names and
    // numbers that are no valid character, such as 0 or half a surrogate pair, stay as written. A
    // tag outside the subset, or a closing tag with nothing open, becomes a text node of its own,
    // while a "<" that starts no tag stays within the text around it.
    const Case cases[] = {
        {"plain", "T[plain]"},
        {"a<br/>b<br />c<br>d", "T[a] BR T[b] BR T[c] BR T[d]"},
        {"&lt;b&gt; &amp;amp; &quot;&#39;&#x41;&apos;", "T[<b> &amp; \"'A']"},
        {"<a href=\"tt://x?a=1&amp;b=2\">go</a>!", "L[go|tt://x?a=1&b=2] T[!]"},
        {"x<img src=\"bundle://happy-16x16.png\"/>y", "T[x] I[bundle://happy-16x16.png] T[y]"},
        {"<script>alert(1)</script>", "T[<script>] T[alert(1)] T[</script>]"},
        {"a < b and c<d", "T[a < b and c<d]"},
        {"&bogus; & &#0; &#xD800;", "T[&bogus; & &#0; &#xD800;]"},
        {"</b>closing nothing", "T[</b>] T[closing nothing]"},
        {"<span class='matchingText'>hit</span>", "T[hit]"},
        {"<div>x</div>", "T[<div>] T[x] T[</div>]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(parse(c.markup)), QString::fromUtf8(c.nodes)) << c.markup;
}

// Half of a surrogate pair (text cut in the middle of a character) becomes U+FFFD and the markup
// around it is still read: a broken character never turns the rest of a text into literal tags.
// The same holds in a long text, where every tag and entity is read without checking the whole
// text again.
TEST_F(StyledTextTest, BrokenCharactersNeverStopTheMarkupAroundThem)
{
    // The four bytes are one character outside the basic plane, which QString holds as two QChars.
    // Taking them apart gives the two kinds of broken half.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QChar high = smile.at(0);
    const QChar low = smile.at(1);
    const QString fffd(QChar(QChar::ReplacementCharacter));
    struct Case
    {
        QString markup;
        QString nodes;
    };
    // The halves are placed before a tag, inside one, at the very start and at the very end. A
    // whole pair stands next to a broken one in two cases, to show that only the lone half is
    // replaced.
    const QList<Case> cases = {
        {u"a"_s + high + u"<b>x</b>&amp;"_s, u"T[a"_s + fffd + u"] T[x] T[&]"_s},
        {u"<b>"_s + low + u"</b>"_s + smile, u"T["_s + fffd + u"] T["_s + smile + u"]"_s},
        {high + (u"<span class=\"matchingText\">"_s + low + u"</span>"_s),
         u"T["_s + fffd + u"] T["_s + fffd + u"]"_s},
        {smile + u"<br/>"_s + high, u"T["_s + smile + u"] BR T["_s + fffd + u"]"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(parse(c.markup)), c.nodes) << c.markup.toStdString();

    // A long text of emoticon tags with a broken character near its end.
    const QString tag = u"<img src=\"bundle://happy-16x16.png\"/>"_s;
    // Each round adds an image node and a text node " &", so 2000 rounds give 4000 nodes. The
    // broken half joins the last text node instead of starting another, which leaves the last
    // image at 3998 and that text at 3999.
    QString markup;
    for (int i = 0; i < 2000; ++i)
        markup += tag + u" &amp;"_s;
    markup += high;
    const QList<StyledTextNode> nodes = parse(markup);
    ASSERT_EQ(nodes.size(), 4000);
    EXPECT_EQ(nodes.at(0).URL, u"bundle://happy-16x16.png"_s);
    EXPECT_EQ(nodes.at(3998).kind, Kind::Image);
    EXPECT_EQ(nodes.at(3999).text, u" &"_s + fffd);
}

TEST_F(StyledTextTest, FormattingIsInheritedByTheNodesInside)
{
    const auto nodes = parse("<b>bold <i>both</i></b> <span class=\"matchingText\">m<a "
                             "href=\"http://x\">l</a></span><img src=\"bundle://e.png\" "
                             "width=\"16\" height=\"16\"/>");
    // The six nodes are "bold ", "both", the space between the two elements, "m", the link "l" and
    // the image. The count is asserted first because the checks below index into the list.
    ASSERT_EQ(nodes.size(), 6);
    EXPECT_TRUE(nodes[0].bold && !nodes[0].italic);
    EXPECT_TRUE(nodes[1].bold && nodes[1].italic);
    // The space after the closing tag must be plain again: formatting ends with its element.
    EXPECT_FALSE(nodes[2].bold);
    EXPECT_EQ(nodes[3].className, "matchingText");
    EXPECT_TRUE(nodes[4].isLink());
    // A link inside a span keeps the span's class as well as its own URL.
    EXPECT_EQ(nodes[4].className, "matchingText");
    EXPECT_EQ(nodes[5].imageSize, QSizeF(16, 16));
}

TEST_F(StyledTextTest, LineBreaksAreKeptOnlyWhenAsked)
{
    // Without the flag a newline turns into a space. With it, "\r\n" counts as a single break, and
    // a newline at the end gives a break with no empty text node after it.
    EXPECT_EQ(describe(parse("one\ntwo")), "T[one two]");
    EXPECT_EQ(describe(parse("one\r\ntwo\n", true)), "T[one] BR T[two] BR");
}

TEST_F(StyledTextTest, LinkDetectionRunsOnlyWhenAskedAndNeverInsideLinks)
{
    EXPECT_EQ(describe(parse("see http://abc.de/x ok")), "T[see http://abc.de/x ok]");
    // A detected URL runs up to the next space. The scheme is matched in any case, but the link
    // keeps the spelling of the text.
    EXPECT_EQ(describe(parse("see http://abc.de/x ok HTTPS://y", false, true)),
              "T[see ] L[http://abc.de/x|http://abc.de/x] T[ ok ] L[HTTPS://y|HTTPS://y]");
    // Text inside an <a> element is not searched again, so the given href stays the target.
    EXPECT_EQ(describe(parse("<a href=\"tt://a\">http://b</a>", false, true)),
              "L[http://b|tt://a]");
    // textWithURLs() does not read markup: the tags stay literal, and since only a space ends a
    // URL, the closing tag becomes part of it.
    EXPECT_EQ(describe(StyledText::textWithURLs("<b>http://q</b>")->nodes()),
              "T[<b>] L[http://q</b>|http://q</b>]");
}

TEST_F(StyledTextTest, TheURLParserCanBeReplaced)
{
    // A replacement that turns "tel://" words into links showing the number only.
    StyledTextParser::setURLParser([](StyledTextParser &parser, const QString &text) {
        for (const QString &word : text.split(' ')) {
            if (word.startsWith("tel://"))
                parser.addNode(StyledTextNode::linkNode(word.mid(6), word));
            else
                parser.addNode(StyledTextNode::textNode(word));
        }
    });
    EXPECT_EQ(describe(parse("<b>call tel://123</b>", false, true)), "T[call] L[123|tel://123]");
    // Nodes added by the replacement still take on the formatting of the element around them.
    EXPECT_TRUE(parse("<b>call tel://123</b>", false, true)[1].bold);
    StyledTextParser::setURLParser(nullptr);
    EXPECT_EQ(describe(parse("call tel://123", false, true)), "T[call tel://123]");
}

TEST_F(StyledTextTest, LayoutHeightFollowsTheWidthAndTheFont)
{
    const QFont font = SystemFont::systemFont(16);
    const qreal line = QFontMetricsF(font).height();
    auto text = StyledText::textFromXHTML("one two three four five six seven eight nine ten");
    text->setFont(font);
    // At 1000 the words fit on one line. The tolerance of 1 allows for rounding of the line
    // height.
    text->setWidth(1000);
    EXPECT_NEAR(text->height(), line, 1);
    text->setWidth(100);
    const qreal narrow = text->height();
    // More than two and a half lines means that the text wrapped at least twice. The height was
    // already read at the other width, so a new width has to cause a new layout.
    EXPECT_GT(narrow, 2.5 * line);
    // A line break adds a line; a longer font makes it taller.
    auto broken = StyledText::textFromXHTML("a<br/>b");
    broken->setFont(font);
    broken->setWidth(300);
    EXPECT_NEAR(broken->height(), 2 * line, 2);
    // A 16-pixel line is about 19 high, so four of them make about 76; two lines at 36 pixels must
    // exceed that. The new font also has to replace the layout that was just measured.
    broken->setFont(SystemFont::systemFont(36));
    EXPECT_GT(broken->height(), 4 * line);
}

TEST_F(StyledTextTest, LinksAreHitTestedByPoint)
{
    const QFont font = SystemFont::systemFont(16);
    const QFontMetricsF metrics(font);
    auto text = StyledText::textFromXHTML("go to http://example.com now", false, true);
    text->setFont(font);
    text->setWidth(400);
    // Half a line height down is the middle of the first line. The x positions come from the same
    // font's advances, as the nodes follow one another without gaps.
    const qreal y = metrics.height() / 2;
    const qreal linkStart = metrics.horizontalAdvance("go to ");
    const qreal linkWidth = metrics.horizontalAdvance("http://example.com");

    const StyledTextNode *before = text->hitTest({linkStart / 2, y});
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->isLink());
    // The outer samples stay 2 pixels inside the link, so rounding at its ends cannot move them
    // onto a neighbour.
    for (qreal x : {linkStart + 2, linkStart + linkWidth / 2, linkStart + linkWidth - 2}) {
        const StyledTextNode *node = text->hitTest({x, y});
        ASSERT_TRUE(node) << x;
        EXPECT_TRUE(node->isLink()) << x;
        EXPECT_EQ(node->URL, "http://example.com");
    }
    // Past the end of the line and below the text, nothing.
    EXPECT_FALSE(text->hitTest({390, y}));
    EXPECT_FALSE(text->hitTest({10, 5 * metrics.height()}));
}

TEST_F(StyledTextTest, ImagesResolveFromTheBundleAndTheDocuments)
{
    // This directory takes the place of the bundle through the environment variable set below. It
    // deletes itself when it goes out of scope, so it has to outlive the drawing.
    QTemporaryDir resources;
    writePng(resources.filePath("happy-16x16.png"), Qt::red, QSize(16, 16));
    writePng(documentsPath() + "/products/themes/dark/emoticons/sad-16x16.png", Qt::blue,
             QSize(16, 16));
    qputenv("KOLVO_RESOURCES", resources.path().toUtf8());
    // Four images: one from each place that exists, one whose path climbs out of the documents
    // directory but states a size, and one with an unknown scheme and no size.
    auto text = StyledText::textFromXHTML(
        "<img src=\"bundle://happy-16x16.png\"/><img "
        "src=\"documents://products/themes/dark/emoticons/sad-16x16.png\"/><img "
        "src=\"documents://../escape.png\" width=\"16\" height=\"16\"/><img src=\"ftp://x\"/>");
    text->setFont(SystemFont::systemFont(16));
    text->setWidth(200);
    QImage canvas(200, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas is read.
        QPainter painter(&canvas);
        text->draw(painter, {});
    }
    qunsetenv("KOLVO_RESOURCES");
    // Eight rows above the bottom crosses the 16-high pictures. They stand side by side from x =
    // 0, so their centres are at 8, 24 and 40.
    const int row = int(text->height()) - 8;
    EXPECT_EQ(canvas.pixelColor(8, row), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(24, row), QColor(Qt::blue));
    // The refused path keeps its asked-for room, empty; the unknown scheme takes none.
    EXPECT_EQ(canvas.pixelColor(40, row), QColor(Qt::white));
    ASSERT_TRUE(text->hitTest({40, qreal(row)}));
    EXPECT_EQ(text->hitTest({40, qreal(row)})->kind, Kind::Image);
    // 56 would be the centre of a fourth picture of the same width.
    EXPECT_FALSE(text->hitTest({56, qreal(row)}));
}

TEST_F(StyledTextTest, ClassStylesComeFromTheStyleSheet)
{
    auto text = StyledText::textFromXHTML("ab<span class=\"matchingText\">cd</span>ef");
    text->setFont(SystemFont::systemFont(16));
    text->setWidth(200);
    QImage canvas(200, 30, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        text->draw(painter, {});
    }
    const QFontMetricsF metrics(SystemFont::systemFont(16));
    // One pixel past "ab" is the first column surely inside the span. Row 1 is near the top of the
    // line, where the fill can be seen beside the letters.
    const int spanX = int(metrics.horizontalAdvance("ab")) + 1;
    // The span's fill lies behind its letters, not behind the rest.
    EXPECT_EQ(canvas.pixelColor(spanX, 1), QColor(Qt::yellow));
    EXPECT_EQ(canvas.pixelColor(1, 1), QColor(Qt::white));
    // Two pixels before the end still falls within "ef", so the fill must have stopped with the
    // span.
    EXPECT_EQ(canvas.pixelColor(int(metrics.horizontalAdvance("abcdef")) - 2, 1),
              QColor(Qt::white));

    // A class with a text style changes the font: 16 points within 10-point text.
    auto sized = StyledText::textFromXHTML("x<span class=\"productDescription\">Y</span>");
    sized->setFont(SystemFont::systemFont(10));
    sized->setWidth(300);
    // The tallest node sets the height of the line, even though the text before it stays at size
    // 10.
    EXPECT_NEAR(sized->height(), QFontMetricsF(SystemFont::systemFont(16)).height(), 1.5);
}

TEST_F(StyledTextTest, LabelReportsATappedLinkAndHighlightsWhilePressed)
{
    StyledTextLabel label;
    label.setFont(SystemFont::systemFont(16));
    label.resize(300, 40);
    // The text starts 10 pixels from the left and 5 from the top, so points on the label are text
    // positions plus that inset. The 5 above and 5 below also make up the 10 added to the expected
    // height.
    label.setContentInset(QMarginsF(10, 5, 10, 5));
    label.setHtml("tap <a href=\"http://a.b\">here</a> please");
    label.sizeToFit();
    const QFontMetricsF metrics(SystemFont::systemFont(16));
    EXPECT_EQ(label.height(), int(std::ceil(metrics.height() + 10)));

    QStringList spy;
    QObject::connect(&label, &StyledTextLabel::linkActivated,
                     [&](const QString &URL) { spy << URL; });
    // The width of "tap h" ends inside the word "here", and 8 pixels down is near the middle of
    // the line.
    const QPoint onLink(10 + int(metrics.horizontalAdvance("tap h")), 5 + 8);
    pressMouse(&label, onLink);
    // Node 0 is the text "tap ", so the link is node 1; -1 means that no node is highlighted.
    EXPECT_EQ(label.text()->highlightedNodeIndex(), 1);
    // Grabbed between press and release, since the highlight is gone as soon as the button is let
    // go.
    const QImage pressed = label.grab().toImage();
    releaseMouse(&label, onLink);
    EXPECT_EQ(label.text()->highlightedNodeIndex(), -1);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0], "http://a.b");
    EXPECT_NE(pressed, label.grab().toImage());

    // Letting go somewhere else is no tap; a press on plain text does nothing.
    pressMouse(&label, onLink);
    // This point is 5 pixels into the word "tap", outside the link that was pressed.
    releaseMouse(&label, QPoint(15, 13));
    pressMouse(&label, QPoint(15, 13));
    releaseMouse(&label, QPoint(15, 13));
    // The count is still the one from the first tap.
    EXPECT_EQ(spy.size(), 1);
}

TEST_F(StyledTextTest, LabelShowsADownloadedPictureOnceItArrives)
{
    FakeService service;
    ASSERT_TRUE(service.start());
    // The picture is encoded in memory: the buffer writes into this array, which is copied into
    // the reply only after saving.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    picture.save(&buffer, "PNG");
    FakeService::Reply reply;
    reply.body = png;
    reply.contentType = "image/png";
    // The delay leaves time to see the label without the picture before the reply comes.
    reply.delayMs = 100;
    service.setReply("/pic.png", reply);
    // Must be set before setHtml() below, which can start the request.
    ImageLoader::sharedInstance().setAllowsHttpForTesting(true);

    StyledTextLabel label;
    label.setFont(SystemFont::systemFont(16));
    label.resize(200, 40);
    const QString url = service.urlForPath("/pic.png");
    // The same picture twice is fetched once.
    label.setHtml("<img src=\"" + url + "\" width=\"16\" height=\"16\"/><img src=\"" + url +
                  "\" width=\"16\" height=\"16\"/>");
    // The markup states the picture's size, so the text has its final height before the download
    // and this row stays valid afterwards.
    const int row = int(label.text()->height()) - 8;
    EXPECT_NE(label.grab().toImage().pixelColor(8, row), QColor(Qt::green));
    // Each poll grabs the label anew, so it passes once the label repaints by itself with the
    // picture; no test code tells it to.
    ASSERT_TRUE(
        waitUntil([&] { return label.grab().toImage().pixelColor(8, row) == QColor(Qt::green); }));
    EXPECT_EQ(label.grab().toImage().pixelColor(24, row), QColor(Qt::green));
    // Both images show the picture, yet the service saw a single request for it.
    EXPECT_EQ(service.requestsForPath("/pic.png").size(), 1);
    // The loader is shared by the whole process, so its test setting must not reach later tests.
    ImageLoader::resetForTesting();
    service.stop();
}

TEST_F(StyledTextTest, HighlightedLabelDrawsEverythingInTheHighlightedColour)
{
    StyledTextLabel label;
    // A large bold font has strokes wide enough to cover whole pixels, so the exact text colour
    // appears and not only blended edges.
    label.setFont(SystemFont::boldSystemFont(20));
    label.setTextColor(Qt::black);
    label.setBackgroundColor(QColor(0, 0, 128));
    label.setHtml("<a href=\"http://x\">IIII</a>");
    label.resize(100, 30);
    // Collects the colours along row 12, which crosses the four upright strokes. rgb() reports
    // opaque values, so alpha plays no part in the comparison.
    auto inkColours = [&] {
        QSet<QRgb> colours;
        const QImage shot = label.grab().toImage();
        for (int x = 0; x < shot.width(); ++x)
            colours.insert(shot.pixelColor(x, 12).rgb());
        return colours;
    };
    // The link colour comes from the style sheet, not from the label's black text colour.
    EXPECT_TRUE(inkColours().contains(QColor(0, 0, 255).rgb()));
    label.setHighlighted(true);
    const auto highlighted = inkColours();
    EXPECT_TRUE(highlighted.contains(QColor(Qt::white).rgb()));
    // The dark blue background is a different value from the link's blue, so finding no pure blue
    // means that the link too was drawn in the highlighted colour.
    EXPECT_FALSE(highlighted.contains(QColor(0, 0, 255).rgb()));
}
