/*
 * Exercises theme loading from end to end: plists and pictures are written into the temporary
 * bundle and documents folders, a theme name is selected, and the shared Themer's answers are
 * compared with what those files should yield. The Themer keeps the theme it has loaded, so files
 * and selection must be in place before sharedInstance() is first called. Later changes need
 * resetSharedInstanceForTesting() or refreshTheme() to be seen. Other tests call the static
 * helpers for colours, geometry, theme listing and high-resolution pictures directly. The last
 * test leaves the temporary bundle and checks the themes that ship with the program.
 */
#include "ThemeFixture.h"

#include "Classes/shell/styles/HiResImage.h"
#include "platform/foundation/NotificationCenter.h"

#include <QFile>

namespace {

// A small valid theme. Tests vary only the display name, which then tells which of several folders
// was actually loaded.
QVariantMap oceanTheme(const QString &displayName)
{
    return {{u"displayName"_s, displayName},
            {u"navBarColor"_s, u"10,20,30"_s},
            {u"backgroundImage"_s, u"bg.png"_s},
            {u"topCap"_s, 12}};
}

} // namespace

class ThemerTest : public ThemeFixture
{
};

TEST_F(ThemerTest, DownloadedThemeWinsOverBuiltInOfTheSameName)
{
    // Both folders hold a readable theme under one name, so only the order of preference can
    // decide between them.
    writeThemePlist(builtInThemePath(u"ocean"_s), oceanTheme(u"Built-in Ocean"_s));
    writeThemePlist(downloadedThemePath(u"ocean"_s), oceanTheme(u"Downloaded Ocean"_s));
    selectTheme(u"ocean"_s);

    Themer &themer = Themer::sharedInstance();
    EXPECT_EQ(themer.themeName(), u"ocean"_s);
    EXPECT_EQ(themer.displayName(), u"Downloaded Ocean"_s);
    EXPECT_EQ(themer.themePath(), downloadedThemePath(u"ocean"_s));
    EXPECT_EQ(themer.themeUrl(), u"documents://products/themes/ocean"_s);
}

// The presence of theme.plist decides which folder is used, and pictures then come from that same
// folder. The two backgrounds differ in size, so 6 by 6 proves that the downloaded one was not
// mixed in.
TEST_F(ThemerTest, DownloadedFolderWithoutPlistLoadsTheBuiltInThemeAndItsPictures)
{
    writeThemePlist(builtInThemePath(u"ocean"_s), oceanTheme(u"Built-in Ocean"_s));
    writePicture(builtInThemePath(u"ocean"_s) + u"/bg.png"_s, QSize(6, 6), Qt::red);
    writePicture(downloadedThemePath(u"ocean"_s) + u"/bg.png"_s, QSize(9, 9), Qt::blue);
    selectTheme(u"ocean"_s);

    Themer &themer = Themer::sharedInstance();
    EXPECT_EQ(themer.displayName(), u"Built-in Ocean"_s);
    EXPECT_EQ(themer.themePath(), bundlePath() + u"/themes/ocean"_s);
    EXPECT_EQ(themer.themeUrl(), u"bundle://themes/ocean"_s);
    EXPECT_EQ(themer.backgroundImage().size(), QSize(6, 6));
}

// Each case selects a theme that cannot be used; the default theme is loaded instead.
TEST_F(ThemerTest, UnusableThemesFallBackToDefault)
{
    struct Case
    {
        const char *what;
        QString selected;
        // Writes the files of the case. It runs after the folders have been wiped and the default
        // theme has been written again.
        std::function<void()> prepare;
    };
    const QList<Case> cases = {
        {"missing folder", u"gone"_s,
         [] {
         }},
        {"unreadable downloaded plist shadows the built-in one", u"ocean"_s,
         [this] {
             // The downloaded plist exists but cannot be parsed. The readable built-in theme of
             // the same name is not tried; loading goes straight to the default.
             writeThemePlist(builtInThemePath(u"ocean"_s), oceanTheme(u"Ocean"_s));
             writeRawFile(downloadedThemePath(u"ocean"_s) + u"/theme.plist"_s, "not a plist");
         }},
        {"array root", u"listy"_s,
         [this] {
             // This plist is well formed, but its root is not a dictionary, so it cannot serve as
             // a theme.
             writeThemePlist(builtInThemePath(u"listy"_s), QVariantList{u"a"_s, 1});
         }},
        {"string root", u"texty"_s,
         [this] {
             writeThemePlist(builtInThemePath(u"texty"_s), u"hello"_s);
         }},
        {"parent folder", u".."_s,
         [] {
         }},
        {"escaping path", u"../../Data"_s,
         [] {
         }},
        {"sub-folder", u"ocean/deep"_s,
         [this] {
             // A complete theme does exist at this path, so the fallback must come from refusing
             // the name and not from a missing file. The hidden folder below works the same way.
             writeThemePlist(builtInThemePath(u"ocean/deep"_s), oceanTheme(u"Deep"_s));
         }},
        {"hidden folder", u".secret"_s,
         [this] {
             writeThemePlist(builtInThemePath(u".secret"_s), oceanTheme(u"Secret"_s));
         }},
        {"backslash", u"a\\b"_s,
         [] {
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the previous case left behind. The bundle's default theme goes with it and
        // has to be written anew before the case prepares its own files.
        QDir(tempPath(u"Bundle"_s)).removeRecursively();
        QDir(documentsPath() + u"/products"_s).removeRecursively();
        writeThemePlist(builtInThemePath(u"default"_s), oceanTheme(u"Default"_s));
        c.prepare();
        selectTheme(c.selected);
        // The instance still holds the theme of the previous case and would not notice the new
        // selection.
        Themer::resetSharedInstanceForTesting();

        Themer &themer = Themer::sharedInstance();
        EXPECT_EQ(themer.themeName(), u"default"_s);
        EXPECT_EQ(themer.displayName(), u"Default"_s);
        EXPECT_EQ(themer.themeUrl(), u"bundle://themes/default"_s);
    }
}

TEST_F(ThemerTest, WithoutAnyReadableThemeEveryGetterAnswersNothing)
{
    // Writing a plist into the emoticons folder and removing it again leaves a downloaded default
    // theme with that folder but without any theme.plist.
    writeThemePlist(downloadedThemePath(u"default"_s) + u"/emoticons"_s, QVariantMap{});
    QFile::remove(downloadedThemePath(u"default"_s) + u"/emoticons/theme.plist"_s);
    selectTheme(u"missing"_s);

    Themer &themer = Themer::sharedInstance();
    EXPECT_FALSE(themer.hasThemeDictionary());
    // The name moves on to the default even though that theme could not be loaded either.
    EXPECT_EQ(themer.themeName(), u"default"_s);
    // The downloaded folder has no theme.plist, so the paths point at the bundle's folder.
    EXPECT_EQ(themer.themePath(), bundlePath() + u"/themes/default"_s);
    EXPECT_EQ(themer.themeUrl(), u"bundle://themes/default"_s);
    // The downloaded emoticons folder does not count, because the theme's paths point at the
    // bundle, which has none.
    EXPECT_EQ(themer.emoticonUrl(), u"bundle://"_s);
    // Tests for a null string, which is stricter than an empty one: a missing key must not turn
    // into empty text.
    EXPECT_TRUE(themer.displayName().isNull());
    EXPECT_FALSE(themer.navBarColor().isValid());
    EXPECT_FALSE(themer.headerFontColor().isValid());
    EXPECT_TRUE(themer.backgroundImage().isNull());
    EXPECT_TRUE(themer.outboundBubbleImage().isNull());
    EXPECT_EQ(themer.topCap(), 0);
    EXPECT_EQ(themer.inboundLeftCap(), 0);
}

TEST_F(ThemerTest, ColourTextIsReadAsRedGreenBlue)
{
    struct Case
    {
        QString text;
        QColor expected; // invalid: no colour
    };
    // At least three comma-separated parts are needed, and a fourth is ignored. Each part is read
    // up to its first non-digit, so "12abc" gives 12 and "x" gives 0, which makes "x,y,z" a valid
    // black. Values are then clamped to 0 to 255: "300,-5,255" becomes 255, 0, 255.
    const QList<Case> cases = {
        {u"0,64,82"_s, QColor(0, 64, 82)},
        {u" 0, 64 ,82"_s, QColor(0, 64, 82)},
        {u"0,64,82,255"_s, QColor(0, 64, 82)},
        {u"0,64"_s, QColor()},
        {u"12abc,3,4"_s, QColor(12, 3, 4)},
        {u"x,y,z"_s, QColor(0, 0, 0)},
        {u"300,-5,255"_s, QColor(255, 0, 255)},
        {u""_s, QColor()},
        {QString(), QColor()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QColor parsed = Themer::parsedColor(c.text);
        // Validity is compared on its own because an invalid QColor also reports black components.
        // Without this check, "0,64" and "x,y,z" could not be told apart.
        EXPECT_EQ(parsed.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(parsed.rgba(), c.expected.rgba());
        }
    }

    // Through the theme: a number where colour text belongs counts as missing.
    writeThemePlist(builtInThemePath(u"default"_s),
                    QVariantMap{{u"navBarColor"_s, u"0,64,82"_s},
                                {u"headerFontColor"_s, 12},
                                {u"bubbleFontColor"_s, u"1,2"_s},
                                {u"composeToFontColor"_s, u"255,255,255"_s}});
    // bubbleTimestampColor has no entry in this plist, so it covers the absent key beside the
    // number and the text that is too short.
    Themer &themer = Themer::sharedInstance();
    EXPECT_EQ(themer.navBarColor(), QColor(0, 64, 82));
    EXPECT_FALSE(themer.headerFontColor().isValid());
    EXPECT_FALSE(themer.bubbleFontColor().isValid());
    EXPECT_FALSE(themer.bubbleTimestampColor().isValid());
    EXPECT_EQ(themer.composeToFontColor(), QColor(Qt::white));
}

TEST_F(ThemerTest, IntegersComeFromNumbersOrNumericTexts)
{
    struct Case
    {
        const char *what;
        QVariant value; // invalid: key absent
        int expected;
    };
    // Texts are read for their leading number after any blanks, so " 7px" gives 7. Reals lose
    // their fraction, so 9.8 gives 9. Whatever cannot be read gives 0, the same answer as for an
    // absent key.
    const QList<Case> cases = {
        {"integer", 14, 14},
        {"numeric text", u"22"_s, 22},
        {"text with trailing letters", u" 7px"_s, 7},
        {"real", 9.8, 9},
        {"absent", QVariant(), 0},
        {"zero", 0, 0},
        {"list", QVariantList{1, 2}, 0},
        {"non-numeric text", u"wide"_s, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap theme;
        // An invalid QVariant stands for a key that is not written at all.
        if (c.value.isValid())
            theme.insert(u"topCap"_s, c.value);
        writeThemePlist(builtInThemePath(u"default"_s), theme);
        Themer::resetSharedInstanceForTesting();
        EXPECT_EQ(Themer::sharedInstance().topCap(), c.expected);
    }
}

// Both keys are present as proper text, so the null answers do not come from missing data.
TEST_F(ThemerTest, FontFamiliesAreNeverAnswered)
{
    writeThemePlist(
        builtInThemePath(u"default"_s),
        QVariantMap{{u"headerFontFamily"_s, u"Serif"_s}, {u"bubbleFontFamily"_s, u"Serif"_s}});
    EXPECT_TRUE(Themer::sharedInstance().headerFontFamily().isNull());
    EXPECT_TRUE(Themer::sharedInstance().bubbleFontFamily().isNull());
}

TEST_F(ThemerTest, HighResolutionSiblingIsChosenOnlyForScaleTwoAndVersionFourOrLater)
{
    // The inbound picture has an "@2x" sibling and the outbound one has none. The differing pixel
    // sizes show which file was read.
    const QString folder = builtInThemePath(u"default"_s);
    writeThemePlist(folder, QVariantMap{{u"inboundBubbleImage"_s, u"in.png"_s},
                                        {u"outboundBubbleImage"_s, u"out.png"_s}});
    writePicture(folder + u"/in.png"_s, QSize(10, 8), Qt::red);
    writePicture(folder + u"/in@2x.png"_s, QSize(20, 16), Qt::blue);
    writePicture(folder + u"/out.png"_s, QSize(10, 8), Qt::green); // no sibling

    struct Case
    {
        qreal scale;
        const char *version;
        QSize inboundPixels;
        qreal inboundRatio;
    };
    // Both conditions must hold: scale 2.0 at version 4.0 exactly still picks the sibling, while
    // scale 1.0 or version 3.1.3 keeps the plain file.
    const QList<Case> cases = {
        {2.0, "4.3", QSize(20, 16), 2.0},
        {2.0, "4.0", QSize(20, 16), 2.0},
        {1.0, "4.3", QSize(10, 8), 1.0},
        {2.0, "3.1.3", QSize(10, 8), 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + c.version);
        // The Themer is not reset between cases, so the choice between the two files has to follow
        // the device facts at the time the picture is asked for.
        setDeviceScaleAndVersion(c.scale, QString::fromLatin1(c.version));
        const QImage inbound = Themer::sharedInstance().inboundBubbleImage();
        EXPECT_EQ(inbound.size(), c.inboundPixels);
        // With ratio 2.0 the 20 by 16 pixels cover 10 by 8 points, the same area as the plain
        // picture.
        EXPECT_EQ(inbound.devicePixelRatio(), c.inboundRatio);
        EXPECT_EQ(Themer::sharedInstance().outboundBubbleImage().size(), QSize(10, 8));
    }
    // The suffix goes before the extension of the file name; the dot in the folder name "b.c" must
    // not be taken for it.
    EXPECT_EQ(HiResImage::hiResSiblingPath(u"/a/b.c/name.png"_s), u"/a/b.c/name@2x.png"_s);
}

TEST_F(ThemerTest, APictureChangedOnDiskIsReadAgain)
{
    // Scale 1.0 keeps the search for an "@2x" sibling out of this test.
    setDeviceScaleAndVersion(1.0, u"4.0"_s);
    const QString path = downloadedThemePath(u"default"_s) + u"/changing.png"_s;
    writePicture(path, QSize(4, 4), Qt::red);
    const QImage first = HiResImage::imageWithContentsOfResolutionIndependentFile(path);
    EXPECT_EQ(first.size(), QSize(4, 4));
    EXPECT_EQ(HiResImage::imageWithContentsOfResolutionIndependentFile(path), first);

    // A new version of the theme replaces the file.
    writePicture(path, QSize(6, 2), Qt::blue);
    QFile file(path);
    // setFileTime needs an open file. ReadWrite is used because opening with WriteOnly alone would
    // truncate the picture just written.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Both versions may be written within one tick of the file system's clock, so the time is
    // moved ten seconds ahead to make the change visible.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(10),
                                 QFileDevice::FileModificationTime));
    file.close();
    const QImage second = HiResImage::imageWithContentsOfResolutionIndependentFile(path);
    EXPECT_EQ(second.size(), QSize(6, 2));
    EXPECT_EQ(second.pixelColor(0, 0), QColor(Qt::blue));

    // This write sets the time back to the present, before the one forced above. The change must
    // be noticed although the file now looks older, and the earlier picture must not be answered
    // in its place.
    writeRawFile(path, "not a picture any more");
    EXPECT_TRUE(HiResImage::imageWithContentsOfResolutionIndependentFile(path).isNull());
}

TEST_F(ThemerTest, PicturesResolveOnlyInsideTheThemeFolder)
{
    const QString folder = downloadedThemePath(u"default"_s);
    // Each entry fails for a different reason: a path that climbs out of the folder, a link that
    // leads out, a file that is no picture, a missing file, and a number instead of text.
    writeThemePlist(folder, QVariantMap{{u"backgroundImage"_s, u"../secret.png"_s},
                                        {u"navBarIcon"_s, u"link.png"_s},
                                        {u"headerRowImage"_s, u"broken.png"_s},
                                        {u"inboundBubbleImage"_s, u"absent.png"_s},
                                        {u"outboundBubbleImage"_s, 5}});
    // Real pictures are placed at the forbidden targets. If they were missing, the null results
    // below would prove nothing about staying inside the folder.
    writePicture(downloadedThemePath(u"secret.png"_s), QSize(4, 4), Qt::red);
    writePicture(tempPath(u"outside.png"_s), QSize(4, 4), Qt::red);
    ASSERT_TRUE(QFile::link(tempPath(u"outside.png"_s), folder + u"/link.png"_s));
    writeRawFile(folder + u"/broken.png"_s, "not a picture");
    // A high-resolution sibling that leads out of the folder is passed over.
    writePicture(folder + u"/bubble.png"_s, QSize(3, 2), Qt::green);
    // The device has scale 2.0 here, so this sibling would normally be preferred. It leads to a 4
    // by 4 picture, while the plain file is 3 by 2.
    ASSERT_TRUE(QFile::link(tempPath(u"outside.png"_s), folder + u"/bubble@2x.png"_s));

    Themer &themer = Themer::sharedInstance();
    // Had the theme failed to load, the null pictures below would pass for the wrong reason.
    ASSERT_TRUE(themer.hasThemeDictionary());
    EXPECT_TRUE(themer.backgroundImage().isNull());
    EXPECT_TRUE(themer.navBarIcon().isNull());
    EXPECT_TRUE(themer.headerRowImage().isNull());
    EXPECT_TRUE(themer.inboundBubbleImage().isNull());
    EXPECT_TRUE(themer.outboundBubbleImage().isNull());

    writeThemePlist(folder, QVariantMap{{u"backgroundImage"_s, u"bubble.png"_s}});
    Themer::resetSharedInstanceForTesting();
    EXPECT_EQ(Themer::sharedInstance().backgroundImage().size(), QSize(3, 2));
}

// The name holds a space, a quote and a percent sign, which become %20, %22 and %25. The folder
// itself is still found under its unencoded name.
TEST_F(ThemerTest, FolderNamesArePercentEncodedInTheThemeUrl)
{
    writeThemePlist(downloadedThemePath(u"Blue Sky\"%"_s), oceanTheme(u"Sky"_s));
    selectTheme(u"Blue Sky\"%"_s);
    Themer &themer = Themer::sharedInstance();
    EXPECT_EQ(themer.displayName(), u"Sky"_s);
    EXPECT_EQ(themer.themeUrl(), u"documents://products/themes/Blue%20Sky%22%25"_s);
}

TEST_F(ThemerTest, AllThemesMergesDownloadedAndBuiltInFolders)
{
    writeThemePlist(downloadedThemePath(u"ocean"_s), oceanTheme(u"Downloaded Ocean"_s));
    writeThemePlist(downloadedThemePath(u"forest"_s), oceanTheme(u"Forest"_s));
    // Without a display name the folder name is listed instead.
    writeThemePlist(downloadedThemePath(u"nameless"_s), QVariantMap{{u"topCap"_s, 3}});
    // This and the next three entries must not be listed: a plist that cannot be parsed, a folder
    // without one, a plain file among the folders, and a hidden folder. The built-in "listy" is
    // left out as well, for its array root.
    writeRawFile(downloadedThemePath(u"broken"_s) + u"/theme.plist"_s, "<plist><dict>");
    QDir().mkpath(downloadedThemePath(u"empty"_s));
    writeRawFile(downloadedThemePath(u"loose-file"_s), "not a folder");
    writeThemePlist(downloadedThemePath(u".hidden"_s), oceanTheme(u"Hidden"_s));
    writeThemePlist(builtInThemePath(u"ocean"_s), oceanTheme(u"Built-in Ocean"_s));
    writeThemePlist(builtInThemePath(u"default"_s), oceanTheme(u"Default"_s));
    writeThemePlist(builtInThemePath(u"listy"_s), QVariantList{1});

    // Maps folder names to display names. For a name found in both places the built-in display
    // name is listed, although loading that theme prefers the downloaded folder.
    const QVariantMap expected{{u"ocean"_s, u"Built-in Ocean"_s},
                               {u"forest"_s, u"Forest"_s},
                               {u"nameless"_s, u"nameless"_s},
                               {u"default"_s, u"Default"_s}};
    EXPECT_EQ(Themer::allThemes(), expected);
}

// The side of the square is the largest of 480, the width and the height. For 320 by 460 it is
// 480, and the square starts at half the difference: (320 - 480) / 2 = -80 and (460 - 480) / 2 =
// -10.
TEST_F(ThemerTest, BackgroundRectCoversBoundsWithA480PointSquare)
{
    struct Case
    {
        QRectF bounds;
        QRectF expected;
    };
    // Halves are cut toward zero: 321 wide gives -79.5, hence -79. The origin 5,7 survives when
    // the bounds are already a 480 square. For 320 by 600 it does not, and the x of -60 equals
    // (480 - 600) / 2.
    const QList<Case> cases = {
        {QRectF(0, 0, 320, 460), QRectF(-80, -10, 480, 480)},
        {QRectF(0, 0, 480, 300), QRectF(0, -90, 480, 480)},
        {QRectF(0, 0, 768, 1004), QRectF(-118, 0, 1004, 1004)},
        {QRectF(0, 0, 480, 480), QRectF(0, 0, 480, 480)},
        {QRectF(5, 7, 480, 480), QRectF(5, 7, 480, 480)},
        {QRectF(5, 7, 320, 600), QRectF(-60, 0, 600, 600)},
        {QRectF(0, 0, 321, 460), QRectF(-79, -10, 480, 480)},
        {QRectF(0, 0, 1024, 748), QRectF(0, -138, 1024, 1024)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QString(u"%1x%2"_s).arg(c.bounds.width()).arg(c.bounds.height()).toStdString());
        EXPECT_EQ(Themer::backgroundRectFromBounds(c.bounds), c.expected);
    }
}

TEST_F(ThemerTest, EmoticonUrlPointsIntoTheThemeWhenItHasEmoticons)
{
    writeThemePlist(downloadedThemePath(u"smiley"_s), oceanTheme(u"Smiley"_s));
    QDir().mkpath(downloadedThemePath(u"smiley"_s) + u"/emoticons"_s);
    writeThemePlist(builtInThemePath(u"plain"_s), oceanTheme(u"Plain"_s));
    writeThemePlist(builtInThemePath(u"packed"_s), oceanTheme(u"Packed"_s));
    // Here "emoticons" is a plain file instead of a folder. It counts too, and the URL ends in a
    // slash in both cases.
    writeRawFile(builtInThemePath(u"packed"_s) + u"/emoticons"_s, "an archive");

    const QList<std::pair<QString, QString>> cases = {
        {u"smiley"_s, u"documents://products/themes/smiley/emoticons/"_s},
        {u"plain"_s, u"bundle://"_s},
        {u"packed"_s, u"bundle://themes/packed/emoticons/"_s},
    };
    for (const auto &[theme, expected] : cases) {
        SCOPED_TRACE(theme.toStdString());
        selectTheme(theme);
        // Needed for each theme, since a new selection alone does not reach an existing instance.
        Themer::resetSharedInstanceForTesting();
        EXPECT_EQ(Themer::sharedInstance().emoticonUrl(), expected);
    }
}

TEST_F(ThemerTest, ThemeChangesOnlyOnRefreshWhichPostsOneNotificationAfterTheSwap)
{
    writeThemePlist(builtInThemePath(u"default"_s), oceanTheme(u"Default"_s));
    writeThemePlist(builtInThemePath(u"whiteout"_s), oceanTheme(u"Whiteout"_s));
    // This reference is kept throughout: refreshTheme() changes the theme within the same object.
    Themer &themer = Themer::sharedInstance();
    ASSERT_EQ(themer.displayName(), u"Default"_s);

    QStringList seen;
    int objectsSeen = 0;
    NotificationCenter::defaultCenter().addObserver(
        this, Themer::kThemeChangedNotification, [&](const Notification &notification) {
            // Asks the Themer at the moment of delivery, so the recorded name shows that the new
            // theme was already in place when observers were told.
            seen.append(Themer::sharedInstance().displayName());
            // Counts notifications that carry an object or user info; the expected number is zero.
            if (notification.object || !notification.userInfo.isEmpty())
                ++objectsSeen;
        });

    // Selecting only stores the setting, so the loaded theme stays the same until the refresh.
    selectTheme(u"whiteout"_s);
    EXPECT_EQ(themer.displayName(), u"Default"_s);
    themer.refreshTheme();
    EXPECT_EQ(themer.themeName(), u"whiteout"_s);
    EXPECT_EQ(themer.displayName(), u"Whiteout"_s);
    // Posted without waiting: nothing arrives before the event loop turns.
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    // One more turn of the event loop gives a surplus second notification the chance to arrive
    // before the list is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, QStringList{u"Whiteout"_s});
    EXPECT_EQ(objectsSeen, 0);

    // A theme removed meanwhile falls back to the default on the next refresh.
    selectTheme(u"vanished"_s);
    themer.refreshTheme();
    EXPECT_EQ(themer.themeName(), u"default"_s);
    EXPECT_EQ(themer.displayName(), u"Default"_s);
    // The observer refers to local variables of this test, so it must be removed before they go
    // out of scope. A notification from the second refresh may still be waiting.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// After reset() the Themer holds no theme at all; it does not load the default by itself. Getters
// must then answer as they do without a dictionary.
TEST_F(ThemerTest, ResetForgetsNameAndPathsAndDictionary)
{
    writeThemePlist(builtInThemePath(u"default"_s), oceanTheme(u"Default"_s));
    Themer &themer = Themer::sharedInstance();
    ASSERT_TRUE(themer.hasThemeDictionary());
    themer.reset();
    EXPECT_TRUE(themer.themeName().isEmpty());
    EXPECT_TRUE(themer.themePath().isEmpty());
    EXPECT_TRUE(themer.themeUrl().isEmpty());
    EXPECT_FALSE(themer.hasThemeDictionary());
    EXPECT_TRUE(themer.navBarColor().isValid() == false);
    EXPECT_EQ(themer.emoticonUrl(), u"bundle://"_s);
}

TEST_F(ThemerTest, BuiltInThemesOfTheBundleAreComplete)
{
    // Drops the fixture's temporary resources folder. Bundle has to be reset afterwards so that it
    // stops using the old location.
    qunsetenv("KOLVO_RESOURCES");
    Bundle::resetForTesting();
    const QVariantMap themes = Themer::allThemes();
    // Stops here if the listing lacks the expected themes, since the loop below would pass without
    // checking anything on an empty list.
    ASSERT_TRUE(themes.contains(u"default"_s));
    ASSERT_TRUE(themes.contains(u"whiteout"_s));
    for (const QString &name : themes.keys()) {
        SCOPED_TRACE(name.toStdString());
        selectTheme(name);
        Themer::resetSharedInstanceForTesting();
        Themer &themer = Themer::sharedInstance();
        // A theme that fails to load is replaced by the default, and the remaining checks would
        // then examine the wrong theme.
        ASSERT_EQ(themer.themeName(), name);
        EXPECT_TRUE(themer.navBarColor().isValid());
        EXPECT_FALSE(themer.backgroundImage().isNull());
        // Measured in points, so a 960 pixel picture with ratio 2.0 passes as well as a 480 pixel
        // one with ratio 1.0.
        EXPECT_EQ(themer.backgroundImage().deviceIndependentSize(), QSizeF(480, 480));
        EXPECT_FALSE(themer.navBarIcon().isNull());
        EXPECT_FALSE(themer.headerRowImage().isNull());
        EXPECT_FALSE(themer.inboundBubbleImage().isNull());
        EXPECT_FALSE(themer.outboundBubbleImage().isNull());
        EXPECT_GT(themer.topCap(), 0);
        // The cap is compared with the height in points, not pixels, and has to stay below it.
        EXPECT_LT(themer.topCap(), themer.inboundBubbleImage().deviceIndependentSize().height());
    }
    EXPECT_TRUE(Bundle::pathForResource(u"themes/whiteout/whiteout-navbar.png"_s).size() > 0);
}
