/*
 * Checks which colours, pictures, sizes and styles GlobalStyleSheet answers with and without a
 * usable theme, and what framework widgets take from it once it is installed. Values are compared
 * through small conversions: colours as RGBA numbers, pictures by their size, and styles and fonts
 * as descriptive text. The fixture writes fallback pictures into the bundle and can write a
 * default theme folder, after which it resets the Themer so that the new files count. Tests that
 * need a theme write it before they ask the sheet for values.
 */
#include "StyleDescription.h"
#include "ThemeFixture.h"

#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "platform/ui/controls/UnderlinedButton.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/tables/ListDataSource.h"
#include "platform/ui/tables/TableStateView.h"
#include "platform/ui/tables/TableSubtitleItem.h"
#include "platform/ui/tables/TableTextItem.h"
#include "platform/ui/tables/TableViewCell.h"

#include <QLabel>

namespace {

// Each fallback picture of the bundle and each theme picture has its own size, so a size tells
// where a picture came from.
const QList<std::pair<QString, QSize>> kBundlePictures = {
    {u"gradientBackground.png"_s, QSize(3, 3)}, {u"navbar-icon.png"_s, QSize(4, 4)},
    {u"outbound_bubble.png"_s, QSize(5, 5)},    {u"inbound_bubble.png"_s, QSize(6, 6)},
    {u"system_bubble.png"_s, QSize(7, 7)},      {u"squareRowWhite.png"_s, QSize(8, 8)},
};

// One row of the table behind the theme test. The getter receives the sheet as an argument, so the
// same row can be checked under every theme condition.
struct Themeable
{
    const char *name;
    QString key;
    QVariant themeValue;   // written into theme.plist
    QVariant themed;       // answered with that value
    QVariant invalidValue; // written in the invalid theme
    QVariant fallback;     // answered without a usable theme value
    std::function<QVariant(const GlobalStyleSheet &)> get;
};

// An invalid colour becomes an empty value. Its RGBA number would otherwise pass for opaque black,
// which several rows expect as their fallback.
QVariant colorOf(const QColor &color)
{
    return color.isValid() ? QVariant(color.rgba()) : QVariant();
}

// Only the size is kept, since it is enough to tell the source; a null picture becomes an empty
// value and matches no expected size.
QVariant sizeOf(const QImage &image)
{
    return image.isNull() ? QVariant() : QVariant(image.size());
}

QList<Themeable> themeables()
{
    using S = const GlobalStyleSheet &;
    // Two components instead of the three that a colour needs.
    const QVariant notAColour = u"12,13"_s;
    // A file name that no test writes, so the theme names a picture that cannot be loaded.
    const QVariant missingPicture = u"absent.png"_s;
    return {
        {"navigationBarTintColor", u"navBarColor"_s, u"1,2,3"_s, colorOf(QColor(1, 2, 3)),
         notAColour, colorOf(QColor(0, 64, 82)),
         [](S s) {
             return colorOf(s.navigationBarTintColor());
         }},
        {"navigationBarIcon", u"navBarIcon"_s, u"icon.png"_s, QSize(12, 12), missingPicture,
         QSize(4, 4),
         [](S s) {
             // With a theme the 12x12 icon.png is expected; without one, or when the named file is
             // absent, the 4x4 navbar-icon.png of the bundle.
             return sizeOf(s.navigationBarIcon());
         }},
        {"headerControllerBackgroundImage", u"backgroundImage"_s, u"bg.png"_s, QSize(11, 11),
         missingPicture, QSize(3, 3),
         [](S s) {
             return sizeOf(s.headerControllerBackgroundImage());
         }},
        {"dateItemTextColor", u"bubbleTimestampColor"_s, u"4,5,6"_s, colorOf(QColor(4, 5, 6)),
         notAColour, colorOf(QColor(139, 189, 209)),
         [](S s) {
             return colorOf(s.dateItemTextColor());
         }},
        {"headerTimestampColor", u"headerTimestampColor"_s, u"7,8,9"_s, colorOf(QColor(7, 8, 9)),
         notAColour, colorOf(QColor(36, 112, 216)),
         [](S s) {
             return colorOf(s.headerTimestampColor());
         }},
        {"bubbleTopCap", u"topCap"_s, 13, 13, 0, 20,
         [](S s) {
             // A cap of 0 counts as unusable and gives 20, just like a missing entry.
             return s.bubbleTopCap();
         }},
        {"outboundBubbleLeftCap", u"outboundLeftCap"_s, u"14"_s, 14, u"0"_s, 20,
         [](S s) {
             // The theme holds this number as a string: "14" must be read as 14, and "0" is as
             // unusable as the number 0.
             return s.outboundBubbleLeftCap();
         }},
        {"inboundBubbleLeftCap", u"inboundLeftCap"_s, 15, 15, QVariantList{15}, 20,
         [](S s) {
             // A list is no number even if its only element is one, so the answer is the fallback
             // 20.
             return s.inboundBubbleLeftCap();
         }},
        {"outboundBubble", u"outboundBubbleImage"_s, u"out.png"_s, QSize(13, 13), missingPicture,
         QSize(5, 5),
         [](S s) {
             return sizeOf(s.outboundBubble());
         }},
        {"inboundBubble", u"inboundBubbleImage"_s, u"in.png"_s, QSize(14, 14), 17, QSize(6, 6),
         [](S s) {
             // The unusable value has the wrong type here: a number where a file name belongs.
             return sizeOf(s.inboundBubble());
         }},
        {"composeToTextColor", u"composeToFontColor"_s, u"10,11,12"_s, colorOf(QColor(10, 11, 12)),
         notAColour, colorOf(Qt::white),
         [](S s) {
             return colorOf(s.composeToTextColor());
         }},
        {"bubbleStyledTextColor", u"bubbleFontColor"_s, u"13,14,15"_s, colorOf(QColor(13, 14, 15)),
         notAColour, colorOf(Qt::black),
         [](S s) {
             return colorOf(s.bubbleStyledTextColor());
         }},
        {"headerRowBackground", u"headerRowImage"_s, u"row.png"_s, QSize(15, 15), missingPicture,
         QSize(8, 8),
         [](S s) {
             return sizeOf(s.headerRowBackground());
         }},
        {"headerStyledTextColor", u"headerFontColor"_s, u"16,17,18"_s, colorOf(QColor(16, 17, 18)),
         notAColour, colorOf(Qt::black),
         [](S s) {
             return colorOf(s.headerStyledTextColor());
         }},
        {"headerTitleColor", u"headerFontColor"_s, u"16,17,18"_s, colorOf(QColor(16, 17, 18)),
         notAColour, colorOf(Qt::black),
         [](S s) {
             // Reads the same theme key as headerStyledTextColor, so the two rows must keep
             // identical theme and invalid values; otherwise the later row would overwrite the
             // earlier one's entry in the written theme.
             return colorOf(s.headerTitleColor());
         }},
    };
}

} // namespace

class GlobalStyleSheetTest : public ThemeFixture
{
protected:
    void SetUp() override
    {
        ThemeFixture::SetUp();
        // The fallback pictures measure 3 to 8 pixels a side and the theme's 11 to 15, so no size
        // can come from both sources.
        for (const auto &[name, size] : kBundlePictures)
            writePicture(bundlePath() + u"/"_s + name, size, Qt::darkGray);
    }

    // The default theme folder with one key per themeable name, valid or invalid values.
    void writeDefaultTheme(bool valid)
    {
        const QString folder = builtInThemePath(u"default"_s);
        QVariantMap theme;
        for (const Themeable &t : themeables())
            theme.insert(t.key, valid ? t.themeValue : t.invalidValue);
        writeThemePlist(folder, theme);
        // The pictures are written for the invalid theme as well. Its entries do not name them, so
        // finding one of these sizes there would mean that the sheet had ignored the entry.
        const QList<std::pair<QString, int>> pictures = {{u"bg.png"_s, 11},
                                                         {u"icon.png"_s, 12},
                                                         {u"out.png"_s, 13},
                                                         {u"in.png"_s, 14},
                                                         {u"row.png"_s, 15}};
        for (const auto &[name, side] : pictures)
            writePicture(folder + u"/"_s + name, QSize(side, side), Qt::cyan);
        // Drops the shared Themer so that the next use starts from the files just written and not
        // from a state loaded earlier.
        Themer::resetSharedInstanceForTesting();
    }
};

TEST_F(GlobalStyleSheetTest, ThemeableNamesAskTheThemeFirstAndFallBack)
{
    // One sheet serves all the conditions, so a value it remembered from an earlier condition
    // would show up as a failure in a later one.
    GlobalStyleSheet sheet;
    struct Condition
    {
        const char *what;
        std::function<void()> prepare;
        bool themed;
    };
    // The order matters: the case without a theme folder has to run first, because the other two
    // create the folder and leave it behind. The third overwrites the plist of the second.
    const QList<Condition> conditions = {
        {"no theme folder", [] {}, false},
        {"theme with values", [this] { writeDefaultTheme(true); }, true},
        {"theme with unusable values", [this] { writeDefaultTheme(false); }, false},
    };
    for (const Condition &condition : conditions) {
        condition.prepare();
        for (const Themeable &t : themeables()) {
            SCOPED_TRACE(std::string(condition.what) + ": " + t.name);
            EXPECT_EQ(t.get(sheet), condition.themed ? t.themed : t.fallback);
        }
    }
}

TEST_F(GlobalStyleSheetTest, ThemedValuesFollowARefreshWithoutAnyCache)
{
    writeDefaultTheme(true);
    // This theme sets only two entries, one of them unusable. Whatever it leaves out must come
    // from the bundle and not from the default theme.
    writeThemePlist(builtInThemePath(u"night"_s),
                    QVariantMap{{u"navBarColor"_s, u"200,100,50"_s}, {u"topCap"_s, 0}});
    GlobalStyleSheet sheet;
    ASSERT_EQ(sheet.navigationBarTintColor(), QColor(1, 2, 3));
    ASSERT_EQ(sheet.bubbleTopCap(), 13);

    // The tests read a button's tint from the second colour of its gradient, which equals the tint
    // in the normal state. A style without a gradient gives an invalid colour, so the comparison
    // fails instead of dereferencing null.
    const auto tintOf = [](const std::shared_ptr<Style> &button) {
        const auto *gradient = button->firstStyleOfType<LinearGradientFillStyle>();
        return gradient ? gradient->color2() : QColor();
    };
    EXPECT_EQ(tintOf(sheet.signUpButton(ControlState::Normal)), QColor(1, 2, 3));

    selectTheme(u"night"_s);
    Themer::sharedInstance().refreshTheme();
    EXPECT_EQ(sheet.navigationBarTintColor(), QColor(200, 100, 50));
    EXPECT_EQ(tintOf(sheet.signUpButton(ControlState::Normal)), QColor(200, 100, 50));
    // The lookup by name must follow the new theme too, not only the direct call.
    EXPECT_EQ(tintOf(sheet.styleWithSelector(u"signUpButton:"_s)), QColor(200, 100, 50));
    // The new theme's topCap of 0 is unusable, so the answer is 20 and not the 13 of the default
    // theme.
    EXPECT_EQ(sheet.bubbleTopCap(), 20);
    // The night theme names no bubble picture: the 5x5 one of the bundle is expected, not the
    // default theme's 13x13.
    EXPECT_EQ(sheet.outboundBubble().size(), QSize(5, 5));
}

TEST_F(GlobalStyleSheetTest, FixedValues)
{
    // A complete theme is in place on purpose. A value that wrongly followed it would differ from
    // the expected one, for example 11x11 instead of 3x3 for a background picture.
    writeDefaultTheme(true);
    GlobalStyleSheet sheet;
    struct Case
    {
        const char *name;
        QVariant value;
        QVariant expected;
    };
    const QList<Case> cases = {
        {"darkBackgroundColor", colorOf(sheet.darkBackgroundColor()), colorOf(QColor(64, 64, 64))},
        {"systemStyledTextColor", colorOf(sheet.systemStyledTextColor()),
         colorOf(QColor(238, 238, 238))},
        {"highlightedTextColor", colorOf(sheet.highlightedTextColor()), colorOf(Qt::white)},
        {"linkTextColor", colorOf(sheet.linkTextColor()), colorOf(QColor(0, 0, 255))},
        {"tableErrorTextColor", colorOf(sheet.tableErrorTextColor()), colorOf(QColor(255, 116, 0))},
        {"headerTitleFont", describeFont(sheet.headerTitleFont()), u"bold14"_s},
        {"font", describeFont(sheet.font()), u"system14"_s},
        {"systemBubble", sizeOf(sheet.systemBubble()), QSize(7, 7)},
        {"termsAndConditionsControllerBackgroundImage",
         sizeOf(sheet.termsAndConditionsControllerBackgroundImage()), QSize(3, 3)},
        {"welcomeViewControllerBackgroundImage",
         sizeOf(sheet.welcomeViewControllerBackgroundImage()), QSize(3, 3)},
        {"configureChatServiceControllerBackgroundImage",
         sizeOf(sheet.configureChatServiceControllerBackgroundImage()), QSize(3, 3)},
        {"contactUploaderBackgroundImage", sizeOf(sheet.contactUploaderBackgroundImage()),
         QSize(3, 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
}

TEST_F(GlobalStyleSheetTest, TextAndShapeStylesByName)
{
    // Each list describes the linked styles in order, so a changed order fails as well as a
    // changed value. In "text system16 255,255,255,255" the font is followed by red, green, blue
    // and alpha. Colour and font may also sit in two linked text styles, as in the sign-up link
    // entries.
    const QList<std::pair<QString, QStringList>> cases = {
        {u"productDescription"_s, {u"text system16 255,255,255,255"_s}},
        {u"productTitle"_s, {u"text bold16 255,255,255,255"_s}},
        {u"sendCounter"_s, {u"text italic11 0,0,0,255 centre"_s}},
        {u"signatureCounter"_s, {u"text italic10 128,128,128,255 centre"_s}},
        {u"signUpLinkTextColor2"_s, {u"text 255,0,0,255"_s, u"text system12"_s}},
        {u"signUpLinkTextColor"_s, {u"text 229,126,0,255"_s, u"text system12"_s}},
        {u"termsAcceptText"_s, {u"text 0,0,0,255"_s, u"text system12"_s}},
        {u"signatureTextEditorStyle"_s,
         {u"shape round 10"_s, u"fill 255,255,255,255"_s, u"border 0,0,0,255 1"_s}},
        {u"recipientsNotAvailableBarStyle"_s,
         {u"shape round 0 0 8 8"_s, u"gradient 145,30,30,191 30,125,243,191"_s}},
        {u"bubbleStatusText"_s,
         {u"shape rect"_s, u"fill 255,0,0,255"_s, u"text bold10 255,255,255,255"_s}},
        {u"matchingText"_s, {u"shape rect"_s, u"fill 255,255,0,255"_s}},
        {u"chatServiceContactImage"_s, {u"image '' no-default centre 50x50"_s}},
        {u"blueBox"_s,
         {u"shape round 10"_s, u"inset 0 -5 -4 -6"_s, u"shadow 128,128,128,255 2 1,1"_s,
          u"fill 0,255,255,255"_s, u"border 128,128,128,255 1"_s}},
    };
    GlobalStyleSheet sheet;
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(describeStyle(sheet.styleWithSelector(name)), expected);
        // A state makes no difference to a style without one.
        EXPECT_EQ(describeStyle(sheet.styleWithSelector(name, ControlState::Highlighted)),
                  expected);
    }
}

// The expected style is built by toolbarButtonForState() itself, so this test fixes the shape,
// tint and font handed to it, not the look that results from them.
TEST_F(GlobalStyleSheetTest, ButtonStylesAreToolbarButtonsOfTheirShapeTintAndFont)
{
    GlobalStyleSheet sheet;
    struct Case
    {
        // The trailing colon belongs to names whose style is looked up for a control state; the
        // names without a colon in the test above answer the same style for Normal and
        // Highlighted.
        QString selector;
        Shape shape;
        QColor tint;
        QFont font;
    };
    // No theme is written, so the signUpButton row expects the fallback navigation bar tint (0,
    // 64, 82).
    const QList<Case> cases = {
        {u"primaryButton:"_s, Shape::roundedRectangle(10), QColor(229, 126, 0),
         SystemFont::systemFont(15)},
        {u"secondaryButton:"_s, Shape::roundedRectangle(10), QColor(125, 125, 125),
         SystemFont::systemFont(15)},
        {u"signUpButton:"_s, Shape::roundedRectangle(10), QColor(0, 64, 82),
         SystemFont::systemFont(15)},
        {u"miniButton:"_s, Shape::roundedRectangle(7), QColor(229, 126, 0),
         SystemFont::systemFont(12)},
        {u"redToolbarButton:"_s, Shape::roundedRectangle(4.5), QColor(255, 30, 30),
         SystemFont::boldSystemFont(12)},
    };
    const QList<ControlState> states = {ControlState::Normal, ControlState::Highlighted,
                                        ControlState::Disabled, ControlState::Selected};
    for (const Case &c : cases) {
        for (ControlState state : states) {
            SCOPED_TRACE(c.selector.toStdString() + " state " + std::to_string(int(state)));
            const auto style = sheet.styleWithSelector(c.selector, state);
            // Stops on a missing style before it is described.
            ASSERT_TRUE(style);
            EXPECT_EQ(describeStyle(style),
                      describeStyle(sheet.toolbarButtonForState(state, c.shape, c.tint, c.font)));
        }
    }
}

// Highlighting changes only two links of the chain: the gradient goes from 255,255,255 to
// 225,225,225 at its start and from 216,221,231 to 196,201,221 at its end, and the text turns from
// dark grey to white. Shape, insets, border and padding stay as they are.
TEST_F(GlobalStyleSheetTest, EmbossedButtonStylesNormalAndHighlightedOnly)
{
    GlobalStyleSheet sheet;
    EXPECT_EQ(
        describeStyle(sheet.styleWithSelector(u"embossedButton:"_s, ControlState::Normal)),
        (QStringList{u"shape round 8"_s, u"inset 0 0 1 0"_s,
                     u"gradient 255,255,255,255 216,221,231,255"_s, u"border 161,167,178,255 1"_s,
                     u"box 10 12 9 12"_s, u"text 64,64,64,255 shadow 255,255,255,102 0,-1"_s}));
    EXPECT_EQ(
        describeStyle(sheet.styleWithSelector(u"embossedButton:"_s, ControlState::Highlighted)),
        (QStringList{u"shape round 8"_s, u"inset 0 0 1 0"_s,
                     u"gradient 225,225,225,255 196,201,221,255"_s, u"border 161,167,178,255 1"_s,
                     u"box 10 12 9 12"_s, u"text 255,255,255,255 shadow 255,255,255,102 0,-1"_s}));
    // Disabled and Selected have no embossed style and answer null, as an unknown name does, so a
    // caller has to check the result before using it.
    EXPECT_FALSE(sheet.styleWithSelector(u"embossedButton:"_s, ControlState::Disabled));
    EXPECT_FALSE(sheet.styleWithSelector(u"embossedButton:"_s, ControlState::Selected));
    EXPECT_FALSE(sheet.styleWithSelector(u"noSuchStyle"_s));
}

TEST_F(GlobalStyleSheetTest, InstalledSheetRestylesTheFrameworkNames)
{
    writeDefaultTheme(true);
    GlobalStyleSheet::install();
    // The sheet is held through the base class from here on, so the calls below succeed only if
    // GlobalStyleSheet's values are reached through the framework's own interface.
    const std::shared_ptr<StyleSheet> sheet = StyleSheet::globalStyleSheet();
    ASSERT_TRUE(dynamic_cast<GlobalStyleSheet *>(sheet.get()));
    // The themed tint, not the fallback (0, 64, 82), since a theme was written before the
    // installation.
    EXPECT_EQ(sheet->navigationBarTintColor(), QColor(1, 2, 3));
    EXPECT_EQ(sheet->linkTextColor(), QColor(0, 0, 255));
    EXPECT_EQ(sheet->highlightedTextColor(), QColor(Qt::white));
    EXPECT_EQ(describeFont(sheet->font()), u"system14"_s);
    EXPECT_EQ(sheet->tableErrorTextColor(), QColor(255, 116, 0));
    // The framework's own toolbar button takes the themed tint through the sheet.
    EXPECT_EQ(sheet->toolbarButton(ControlState::Normal)
                  ->firstStyleOfType<LinearGradientFillStyle>()
                  ->color2(),
              QColor(1, 2, 3));

    for (ControlState state : {ControlState::Normal, ControlState::Highlighted}) {
        const QStringList launcher =
            describeStyle(sheet->styleWithSelector(u"launcherButton:"_s, state));
        // Both entries are indexed below, so the length has to be certain first.
        ASSERT_EQ(launcher.size(), 2);
        // Rebuilds the description expected for the image part: the entries of
        // launcherButtonImage() for the same state, joined by "; " and put in brackets. Entries a
        // and b would give "part image (a; b)". The image may therefore differ between the states,
        // while the text after it may not.
        const QString image = u"part image ("_s +
                              describeStyle(sheet->launcherButtonImage(state)).join(u"; "_s) +
                              u")"_s;
        EXPECT_EQ(launcher.at(0), image);
        EXPECT_EQ(launcher.at(1), u"text bold11 0,0,0,255 centre min 8"_s);
    }

    // A framework widget made after the installation draws with the sheet's values.
    UnderlinedButton link;
    EXPECT_EQ(link.titleColor(), QColor(0, 0, 255));
    EXPECT_EQ(describeFont(link.font()), u"system14"_s);
}

TEST_F(GlobalStyleSheetTest, InstalledSheetStylesTheFrameworksTables)
{
    writeDefaultTheme(true);
    GlobalStyleSheet::install();
    // Finds the title label by its text, because the view is searched from outside. If no label
    // carries the title, the invalid colour returned makes the comparison fail.
    const auto titleColorOf = [](const TableStateView &view) {
        for (const QLabel *label : view.findChildren<QLabel *>())
            if (label->text() == view.title())
                return label->palette().color(QPalette::WindowText);
        return QColor();
    };
    // Empty and error texts take the sheet's error colour; loading stays the activity grey.
    TableStateView state;
    state.setTitle(u"No messages"_s);
    EXPECT_EQ(titleColorOf(state), QColor(255, 116, 0));
    state.setShowsActivity(true);
    EXPECT_EQ(titleColorOf(state), QColor(99, 109, 125));
    // Switching the activity off must bring the error colour back without the title being set
    // again.
    state.setShowsActivity(false);
    EXPECT_EQ(titleColorOf(state), QColor(255, 116, 0));

    // Subtitle rows write their text in the default font; other rows keep the framework's font.
    ListDataSource source;
    // The data source only chooses the cell class for an item here; the rows are never loaded into
    // a table.
    const struct
    {
        TableItemPtr item;
        QString font;
    } cases[] = {
        {TableSubtitleItem::itemWithText(u"Signature"_s, u"Sent from my phone"_s), u"system14"_s},
        {TableTextItem::itemWithText(u"Signature"_s), u"bold17"_s},
    };
    for (const auto &c : cases) {
        const TableCellClass cellClass = source.cellClassForObject(nullptr, c.item);
        // create() returns a plain pointer, so the test takes ownership of the cell and deletes it
        // at the end of each pass.
        std::unique_ptr<TableViewCell> cell(cellClass.create());
        // The item is set before the font is read, so the check sees the label as the cell has
        // prepared it for that item.
        cell->setObject(c.item);
        EXPECT_EQ(describeFont(cell->textLabel()->font()), c.font);
    }
}
