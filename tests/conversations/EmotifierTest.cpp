/*
 * Checks how codes such as ":)" in message text turn into image tags: which codes the table holds,
 * where it is read from, what counts as a code, and how the rest of the text is escaped. The table
 * and the theme's address live in shared objects, so the fixture resets both around each test.
 * Tests that change the theme or the resource folder must reset the emoticons afterwards, or the
 * old tags stay in use. Expected tags are built from the theme's current address, and some results
 * go through the styled text parser to prove what a view would see.
 */
#include "Classes/conversations/Emotifier.h"
#include "Classes/shell/styles/Themer.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/text/StyledTextParser.h"
#include "tests/shell/ShellFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

class EmotifierTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        markLaunchedBefore();
        // The theme is reset before the emoticons, because the tags carry the theme's folder.
        Themer::resetSharedInstanceForTesting();
        Emotifier::sharedInstance().resetEmoticons();
    }
    void TearDown() override
    {
        // The shared table goes back to the bundle's own file, whatever a test pointed it at.
        qunsetenv("KOLVO_RESOURCES");
        // Same order as in SetUp, and after the variable is removed, so that the bundle's own
        // table and theme apply again.
        Themer::resetSharedInstanceForTesting();
        Emotifier::sharedInstance().resetEmoticons();
        ShellFixture::TearDown();
    }

    static QString small(const QString &name)
    {
        // The address is asked for at each call, so the expected tag follows a theme change.
        return u"<img src=\"%1%2-16x16.png\"/>"_s.arg(Themer::sharedInstance().emoticonUrl(), name);
    }
    static QString big(const QString &name)
    {
        return u"<img src=\"%1%2-32x32.png\"/>"_s.arg(Themer::sharedInstance().emoticonUrl(), name);
    }
};

TEST_F(EmotifierTest, TheBuiltInTableHasFortyTwoCodesForFourteenPictures)
{
    const QList<Emotifier::Emoticon> table = Emotifier::builtInEmoticons();
    // A fatal check, since first() and last() below must not run on an empty list.
    ASSERT_EQ(table.size(), 42);
    EXPECT_EQ(table.first().code, u"X("_s);
    EXPECT_EQ(table.first().imageName, u"angry"_s);
    EXPECT_EQ(table.last().code, u":s"_s);
    EXPECT_EQ(table.last().imageName, u"worried"_s);
    // Several codes share a picture, and each picture's name is listed once.
    EXPECT_EQ(Emotifier::imageNames().size(), 14);
}

// The table is the bundle's file: what it says is what becomes a picture, and nothing else.
TEST_F(EmotifierTest, TheTableIsReadFromTheBundlesFile)
{
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    QFile table(QDir(resources.path()).filePath(Emotifier::kTableResource));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // Covers each kind of line: a comment, a blank line, plain pairs, a line of three words that
    // is dropped, and a pair with extra spaces that still counts.
    table.write("# a comment: ignored\n\n<3 heart\n:) grin\nthree words here\n  ^_^   joy  \n");
    table.close();
    qputenv("KOLVO_RESOURCES", resources.path().toUtf8());
    Emotifier::sharedInstance().resetEmoticons();
    EXPECT_EQ(Emotifier::imageNames(), (QStringList{u"heart"_s, u"grin"_s, u"joy"_s}));
    // ":(" stays text here although the bundle's own table knows it, which shows that the file
    // replaces the built-in codes and does not add to them.
    EXPECT_EQ(Emotifier::sharedInstance().markupForText(u"<3 :) ^_^ :( three"_s, false),
              small(u"heart"_s) + u" "_s + small(u"grin"_s) + u" "_s + small(u"joy"_s) +
                  u" :( three"_s);

    // No file: no code becomes a picture.
    ASSERT_TRUE(QFile::remove(table.fileName()));
    // Reset again so that the missing file is noticed.
    Emotifier::sharedInstance().resetEmoticons();
    EXPECT_TRUE(Emotifier::builtInEmoticons().isEmpty());
    // Escaping does not depend on the table: "<" still becomes an entity when no code is known.
    EXPECT_EQ(Emotifier::sharedInstance().markupForText(u"<3 :)"_s, false), u"&lt;3 :)"_s);
    qunsetenv("KOLVO_RESOURCES");
}

TEST_F(EmotifierTest, WholeWordsThatAreCodesBecomeTags)
{
    // The address that small() and big() build on, checked here so that a wrong theme does not
    // show up as many failing cases.
    ASSERT_EQ(Themer::sharedInstance().emoticonUrl(), u"bundle://themes/default/emoticons/"_s);
    const struct
    {
        // A code counts when it is a whole word between white space, so ":)." stays text. Letter
        // case matters: ":D" is a code and ":d" is not, while "B)" and "b)" both are. White space
        // is kept as it was, tabs and line breaks included.
        QString text;
        bool zoomed;
        QString markup;
    } cases[] = {
        {u":)"_s, false, small(u"happy"_s)},
        {u":)."_s, false, u":)."_s},
        {u";-)"_s, true, big(u"wink"_s)},
        {u"B) b) b-)"_s, false,
         small(u"cool"_s) + u" "_s + small(u"cool"_s) + u" "_s + small(u"cool"_s)},
        {u"bye :-S\n:s"_s, false, u"bye "_s + small(u"worried"_s) + u"\n"_s + small(u"worried"_s)},
        // Escaped markup keeps its entities; the escaped blush code is a code of its own.
        {u"a&amp;b :&quot;&gt;"_s, false, u"a&amp;b "_s + small(u"blush"_s)},
        {u"  :D\t"_s, false, u"  "_s + small(u"laughing"_s) + u"\t"_s},
        {u"xD :d"_s, false, u"xD :d"_s},
    };
    // emotify() takes text that is already escaped and leaves its entities alone, whereas
    // markupForText() does the escaping itself.
    for (const auto &c : cases)
        EXPECT_EQ(Emotifier::sharedInstance().emotify(c.text, c.zoomed), c.markup)
            << c.text.toStdString();
}

TEST_F(EmotifierTest, MessageTextNeverBecomesMarkup)
{
    const struct
    {
        // The text is raw, so a typed "&amp;" is escaped once more and shows as typed. In ":)<img
        // src=x>" the code is joined to the next characters, so the word is no code and gets
        // escaped.
        QString text;
        QString markup;
    } cases[] = {
        {u"<b>hi</b> :)"_s, u"&lt;b&gt;hi&lt;/b&gt; "_s + small(u"happy"_s)},
        {u"&amp; \"q\" 'a'"_s, u"&amp;amp; &quot;q&quot; 'a'"_s},
        {u":\">"_s, small(u"blush"_s)},
        {u":)<img src=x>"_s, u":)&lt;img src=x&gt;"_s},
        {u":) :( :P"_s, small(u"happy"_s) + u" "_s + small(u"sad"_s) + u" "_s + small(u"tongue"_s)},
        {u"مرحبا :)"_s, u"مرحبا "_s + small(u"happy"_s)},
    };
    for (const auto &c : cases) {
        const QString markup = Emotifier::sharedInstance().markupForText(c.text, false);
        EXPECT_EQ(markup, c.markup) << c.text.toStdString();
        // The parser sees the text back as written, plus pictures for the codes.
        StyledTextParser parser;
        // Parsing the result catches markup that a comparison of strings could miss: no message
        // here may yield a link.
        parser.parseXHTML(markup);
        for (const StyledTextNode &node : parser.nodes())
            EXPECT_NE(node.kind, StyledTextNode::Kind::Link) << c.text.toStdString();
    }
}

TEST_F(EmotifierTest, TagsFollowTheThemeAndEscapeItsFolder)
{
    Settings::sharedInstance().setTheme(u"whiteout"_s);
    // Refreshing the theme does not touch tags already built, so the next check still finds the
    // default folder. It takes resetEmoticons() to move them to the new one.
    Themer::sharedInstance().refreshTheme();
    EXPECT_EQ(Emotifier::sharedInstance().tagForCode(u":)"_s, false),
              u"<img src=\"bundle://themes/default/emoticons/happy-16x16.png\"/>"_s);
    Emotifier::sharedInstance().resetEmoticons();
    EXPECT_EQ(Emotifier::sharedInstance().tagForCode(u":)"_s, false),
              u"<img src=\"bundle://themes/whiteout/emoticons/happy-16x16.png\"/>"_s);

    // A folder whose address holds quotes and markup stays inside the attribute.
    Themer::sharedInstance().setThemeUrl(u"documents://t/\"><a href=\"x&y"_s);
    Emotifier::sharedInstance().resetEmoticons();
    // Each quote, angle bracket and ampersand of the folder must come out as an entity, or the
    // first quote would end the src attribute and the rest would be read as a link.
    const QString tag = Emotifier::sharedInstance().tagForCode(u":)"_s, true);
    EXPECT_EQ(tag, u"<img src=\"documents://t/&quot;&gt;&lt;a href=&quot;x&amp;y/emoticons/"
                   "happy-32x32.png\"/>"_s);
    StyledTextParser parser;
    parser.parseXHTML(tag);
    // A single image node proves that nothing broke out of the attribute.
    ASSERT_EQ(parser.nodes().size(), 1);
    EXPECT_EQ(parser.nodes().at(0).kind, StyledTextNode::Kind::Image);
}

TEST_F(EmotifierTest, BuiltInThemesShipEveryPictureOfTheTable)
{
    for (const QString &theme : {u"default"_s, u"whiteout"_s}) {
        const QString folder = Bundle::pathForResource(u"themes/%1/emoticons"_s.arg(theme));
        ASSERT_TRUE(QDir(folder).exists()) << theme.toStdString();
        for (const QString &name : Emotifier::imageNames()) {
            for (const int side : {16, 32}) {
                // The name fills %1 and the side fills both places of %2, so "happy" and 16 give
                // "happy-16x16.png".
                const QImage image(QDir(folder).filePath(u"%1-%2x%2.png"_s.arg(name).arg(side)));
                // A file that is missing or cannot be read gives a null image of size 0 by 0, so
                // this one check covers that too.
                EXPECT_EQ(image.size(), QSize(side, side))
                    << theme.toStdString() << " " << name.toStdString();
            }
        }
    }
}
