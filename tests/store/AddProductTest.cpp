/*
 * Tests the installer without a network: reply XML built in memory is parsed into a map, passed to
 * installProduct(), and the outcome is compared with the files, settings, sound list and theme it
 * leaves. Small builders make valid packs, and the failure tests spoil one part at a time. Those
 * tests list the documents folder before and after, because a pack must go in whole or leave
 * everything as it was. Later tests call the name check and the file helpers directly. The theme
 * and sound singletons are reset around each test.
 */
#include "Classes/store/AddProduct.h"
#include "Classes/account/SoundLocker.h"
#include "Classes/shell/ads/QzAdManager.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/Themer.h"
#include "Classes/shell/text/Base64.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ZipArchive.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ZipFixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>

namespace {

// The name goes in unescaped, so pass text without XML markup.
QByteArray themePlist(const QString &displayName)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>displayName</key><string>" +
           displayName.toUtf8() +
           "</string><key>backgroundImage</key><string>background.png</string></dict></plist>";
}

QString b64(const QByteArray &data)
{
    return Base64::encode(data);
}

// A missing file reads as empty, so comparing with non-empty text also proves that the file
// exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One theme element; `images` are (name, Base64 text) and `archive` an emoticon archive.
struct ThemeXml
{
    QString name;
    // Base64 of the plist. A null string leaves the element out altogether, which is how the "no
    // themeInfo" case is made.
    QString themeInfo;
    QList<std::pair<QString, QString>> images;
    // Without a value no emoticons element is written, and the theme has no archive.
    std::optional<std::pair<QString, QString>> archive;

    // Names are escaped so that odd ones reach the installer unchanged. The data is not, so it
    // must be Base64 or other text free of markup.
    QString xml() const
    {
        QString out = u"<theme name=\""_s + name.toHtmlEscaped() + u"\">"_s;
        if (!themeInfo.isNull())
            out += u"<themeInfo>"_s + themeInfo + u"</themeInfo>"_s;
        out += u"<images>"_s;
        for (const auto &[file, data] : images)
            out += u"<image name=\""_s + file.toHtmlEscaped() + u"\">"_s + data + u"</image>"_s;
        out += u"</images>"_s;
        if (archive)
            out += u"<emoticons name=\""_s + archive->first.toHtmlEscaped() + u"\">"_s +
                   archive->second + u"</emoticons>"_s;
        return out + u"</theme>"_s;
    }
};

} // namespace

class AddProductTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SoundLocker::resetSharedInstanceForTesting();
        Themer::resetSharedInstanceForTesting();
    }
    void TearDown() override
    {
        Themer::resetSharedInstanceForTesting();
        SoundLocker::resetSharedInstanceForTesting();
        ShellFixture::TearDown();
    }

    // processResponse() is expected to return false for every body built here, the error reply
    // included, so its return value does not tell a product from an error.
    static QVariantMap parse(const QString &inner)
    {
        AppXMLResponse response;
        const QByteArray body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><response>" + inner.toUtf8() + "</response>";
        EXPECT_FALSE(response.processResponse(nullptr, body));
        return response.rootObject();
    }

    // An empty list gives an empty themes element, which the installer does not count as a
    // success.
    static AddProduct::Result install(const QList<ThemeXml> &themes)
    {
        QString inner = u"<status>success</status><product category=\"theme\"><themes>"_s;
        for (const ThemeXml &theme : themes)
            inner += theme.xml();
        return AddProduct::installProduct(parse(inner + u"</themes></product>"_s));
    }

    // Builds the archive in a temporary file outside the documents folder, so it never shows in
    // documentFiles(). The path is reused, but the content is returned as Base64, so a later call
    // leaves earlier archives intact.
    QString emoticonZip(const QList<ZipFixtureEntry> &entries)
    {
        const QString path = tempPath(u"emoticons-fixture.zip"_s);
        // Starts from no file, so nothing of the previous archive can remain.
        QFile::remove(path);
        EXPECT_TRUE(writeFixtureZip(path, entries));
        return b64(readAll(path));
    }

    // A complete, valid theme: a plist, two images and an archive of two emoticons. Tests change
    // one part of it, so a refusal can be put down to that part.
    ThemeXml goodTheme(const QString &name, const QString &displayName = u"Aurora"_s)
    {
        return {name,
                b64(themePlist(displayName)),
                {{u"background.png"_s, b64("background v1")}, {u"row.png"_s, b64("row v1")}},
                std::pair{u"smileys.zip"_s,
                          emoticonZip({{u"smile.png"_s, "smile"}, {u"wink.png"_s, "wink"}})}};
    }

    QString themesPath() const { return documentsPath() + u"/products/themes"_s; }

    // Every file and link under the documents folder, relative to it.
    QStringList documentFiles() const
    {
        QStringList files;
        // System is needed to list links whose target is missing. Links to folders are not
        // entered, as FollowSymlinks is not given. Folders themselves are not listed, so an empty
        // one left behind has to be looked for separately.
        QDirIterator it(documentsPath(), QDir::Files | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(documentsPath()).relativeFilePath(it.next());
        // The iterator promises no order, and the listings are compared as whole lists.
        files.sort();
        return files;
    }
};

TEST_F(AddProductTest, RepliesWithoutAUsableProductInstallNothing)
{
    struct Case
    {
        const char *what;
        QString inner;
        // Whether the reply held a product element at all. An unknown category or an empty pack
        // still counts as found, though nothing is installed.
        bool productFound;
    };
    const QList<Case> cases = {
        {"no product", u"<status>success</status>"_s, false},
        {"error reply", u"<error id=\"no_product\" message=\"none\"/>"_s, false},
        {"unknown category", u"<product category=\"movie\"/>"_s, true},
        {"no category", u"<product/>"_s, true},
        {"theme without themes", u"<product category=\"theme\"/>"_s, true},
        {"sound without sounds", u"<product category=\"sound\"/>"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const AddProduct::Result result = AddProduct::installProduct(parse(c.inner));
        EXPECT_EQ(result.productFound, c.productFound);
        EXPECT_TRUE(result.installed.isEmpty());
    }
    AppXMLResponse notXml;
    notXml.processResponse(nullptr, "not xml at all");
    // Text that cannot be parsed leaves a root without a product, the same result as a reply that
    // names none.
    EXPECT_FALSE(AddProduct::installProduct(notXml.rootObject()).productFound);
    EXPECT_FALSE(Settings::sharedInstance().hideAdsToggle());
    // 19 is the size of the list before any purchase, the base for the counts in the other tests.
    EXPECT_EQ(SoundLocker::sharedInstance().count(), 19);
    EXPECT_TRUE(documentFiles().isEmpty());
}

TEST_F(AddProductTest, AdFreePackHidesAdsAndRenewsTheSlots)
{
    int renewals = 0;
    NotificationCenter::defaultCenter().addObserver(this, QzAdManager::kRenewNotification,
                                                    [&renewals](const auto &) { ++renewals; });
    // The category is a child element here and an attribute in the other packs; both forms must be
    // read.
    const AddProduct::Result result =
        AddProduct::installProduct(parse(u"<product><category>adfree</category></product>"_s));
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(Settings::sharedInstance().hideAdsToggle());
    // Through the ad manager, which renews every slot.
    EXPECT_TRUE(waitUntil([&renewals] { return renewals == 1; }));
    EXPECT_TRUE(QzAdManager::sharedInstance().isStatusCheckPending());
    // The observer holds a reference to a local counter, so it has to go before the test returns.
    NotificationCenter::defaultCenter().removeObserver(this);
    // Keeps the pending status check from reaching the next test.
    QzAdManager::resetSharedInstanceForTesting();
}

TEST_F(AddProductTest, SoundPackAddsEverySound)
{
    // The second sound gives its name and file as child elements, the others as attributes. None
    // has content, so each is added to the list without a file of its own.
    const AddProduct::Result result = AddProduct::installProduct(
        parse(u"<product category=\"sound\"><sounds>"
              "<sound name=\"Chime A\" mediaPreviewUrl=\"chime_a.caf\"/>"
              "<sound><name>Chime B</name><mediaPreviewUrl>chime_b.caf</mediaPreviewUrl></sound>"
              "<sound name=\"Chime C\" mediaPreviewUrl=\"chime_c.caf\"/>"
              "</sounds></product>"_s));
    EXPECT_TRUE(result.succeeded()) << result.problems.join(u'\n').toStdString();
    EXPECT_EQ(result.installed,
              QStringList({u"chime_a.caf"_s, u"chime_b.caf"_s, u"chime_c.caf"_s}));
    SoundLocker &locker = SoundLocker::sharedInstance();
    // 19 sounds to begin with and 3 from the pack; the setting below holds only the 3 bought ones.
    EXPECT_EQ(locker.count(), 22);
    EXPECT_EQ(locker.soundNameForFile(u"chime_b.caf"_s), u"Chime B"_s);
    EXPECT_EQ(Settings::sharedInstance().purchasedSounds().size(), 3);

    // One sound element is a list of one.
    EXPECT_TRUE(
        AddProduct::installProduct(parse(u"<product category=\"sound\"><sounds><sound name=\"D\" "
                                         "mediaPreviewUrl=\"chime_d.caf\"/></sounds></product>"_s))
            .succeeded());
    // 22 before, and one more from the second pack.
    EXPECT_EQ(locker.count(), 23);
}

// A pack whose third sound fails, wherever it fails, leaves nothing of itself: no file, no
// staging folder, no sound in the list or the setting, and a sound it would have replaced keeps
// its file.
TEST_F(AddProductTest, ASoundPackFailingOnItsThirdSoundInstallsNothing)
{
    // The content is the Base64 text of the sound's file. An empty string makes a sound that
    // brings no file.
    const auto sound = [](const QString &name, const QString &file, const QString &content) {
        return u"<sound name=\""_s + name.toHtmlEscaped() + u"\" mediaPreviewUrl=\""_s +
               file.toHtmlEscaped() + u"\">"_s + content + u"</sound>"_s;
    };
    // The first two sounds are valid in every case: one would replace an installed file, the other
    // would be new. Either would give away a pack that went in partly.
    const auto pack = [&](const QString &third) {
        return parse(u"<product category=\"sound\"><sounds>"_s +
                     sound(u"Bright"_s, u"pk_bright.caf"_s, b64("RIFF bright v2")) +
                     sound(u"Soft"_s, u"pk_soft.caf"_s, b64("RIFF soft")) + third +
                     u"</sounds></product>"_s);
    };
    // An earlier version of the first sound is installed; a failed pack must not replace it.
    ASSERT_TRUE(AddProduct::installProduct(
                    parse(u"<product category=\"sound\"><sounds>"_s +
                          sound(u"Bright"_s, u"pk_bright.caf"_s, b64("RIFF bright v1")) +
                          u"</sounds></product>"_s))
                    .succeeded());
    // The pack names .caf files but they are stored as .wav: pk_bright.caf becomes pk_bright.wav,
    // and pk_blocked.caf would become the pk_blocked.wav taken by the folder below.
    const QString soundsFolder = documentsPath() + u"/products/sounds"_s;
    // A folder where the third sound's file would go: writing succeeds, putting it in place not.
    ASSERT_TRUE(QDir().mkpath(soundsFolder + u"/pk_blocked.wav"_s));
    // Taken after the first sound and the blocking folder are there, so it describes the state
    // each failed pack must leave.
    const QStringList before = documentFiles();
    const QVariantMap purchasedBefore = Settings::sharedInstance().purchasedSounds();
    const int countBefore = SoundLocker::sharedInstance().count();

    struct Case
    {
        const char *what;
        QString third;
    };
    const QList<Case> cases = {
        {"file name escapes", sound(u"Evil"_s, u"../../evil.caf"_s, b64("x"))},
        {"file name escapes, no content", sound(u"Evil"_s, u"../../evil.caf"_s, QString())},
        {"hidden file name", sound(u"Evil"_s, u".evil.caf"_s, b64("x"))},
        {"no display name", sound(QString(), u"pk_third.caf"_s, b64("x"))},
        {"content not Base64", sound(u"Third"_s, u"pk_third.caf"_s, u"@@not base64@@"_s)},
        {"its place is taken by a folder", sound(u"Third"_s, u"pk_blocked.caf"_s, b64("x"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const AddProduct::Result result = AddProduct::installProduct(pack(c.third));
        EXPECT_FALSE(result.succeeded());
        EXPECT_TRUE(result.installed.isEmpty());
        EXPECT_EQ(documentFiles(), before);
        // documentFiles() does not see empty folders, so a staging folder left behind, hidden or
        // not, is looked for here.
        EXPECT_EQ(QDir(documentsPath() + u"/products"_s)
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{u"sounds"_s});
        // The listing compares names only; the content tells whether v2 took the place of v1.
        EXPECT_EQ(readAll(soundsFolder + u"/pk_bright.wav"_s), "RIFF bright v1");
        EXPECT_EQ(Settings::sharedInstance().purchasedSounds(), purchasedBefore);
        EXPECT_EQ(SoundLocker::sharedInstance().count(), countBefore);
        // This sound comes only from the failed pack, so a name found for it would mean the list
        // was changed too early.
        EXPECT_TRUE(SoundLocker::sharedInstance().soundNameForFile(u"pk_soft.caf"_s).isNull());
    }

    // The same pack with a good third sound goes in whole.
    const AddProduct::Result result =
        AddProduct::installProduct(pack(sound(u"Third"_s, u"pk_third.caf"_s, b64("RIFF third"))));
    EXPECT_TRUE(result.succeeded()) << result.problems.join(u'\n').toStdString();
    EXPECT_EQ(readAll(soundsFolder + u"/pk_bright.wav"_s), "RIFF bright v2");
    EXPECT_EQ(readAll(soundsFolder + u"/pk_third.wav"_s), "RIFF third");
    // Three sounds but only two more in the list: pk_bright.caf was there already and is replaced.
    EXPECT_EQ(SoundLocker::sharedInstance().count(), countBefore + 2);
    EXPECT_EQ(QDir(documentsPath() + u"/products"_s)
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"sounds"_s});
}

TEST_F(AddProductTest, ThemeIsWrittenWithItsImagesAndUnpackedEmoticons)
{
    // The theme's name becomes the folder name, and the decoded themeInfo is written there as
    // theme.plist.
    const AddProduct::Result result = install({goodTheme(u"aurora"_s)});
    EXPECT_TRUE(result.succeeded()) << result.problems.join(u'\n').toStdString();
    const QString folder = themesPath() + u"/aurora"_s;
    EXPECT_EQ(readAll(folder + u"/theme.plist"_s), themePlist(u"Aurora"_s));
    EXPECT_EQ(readAll(folder + u"/background.png"_s), "background v1");
    // The archive is kept beside the folder it was unpacked into.
    EXPECT_TRUE(QFileInfo::exists(folder + u"/smileys.zip"_s));
    EXPECT_EQ(readAll(folder + u"/emoticons/wink.png"_s), "wink");
    // allThemes() maps the folder name to the display name read from the plist.
    EXPECT_EQ(Themer::allThemes().value(u"aurora"_s).toString(), u"Aurora"_s);

    // A second version replaces the folder: what it lacks is gone, and no staging is left.
    ThemeXml second{u"aurora"_s,
                    b64(themePlist(u"Aurora 2"_s)),
                    {{u"background.png"_s, b64("background v2")}},
                    std::nullopt};
    EXPECT_TRUE(install({second}).succeeded());
    // A staging folder beside the theme would appear in this list, even a hidden one.
    EXPECT_EQ(QDir(themesPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"aurora"_s});
    // The first version's row.png, smileys.zip and emoticons folder are gone, so the new folder
    // was not merged into the old one.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({u"background.png"_s, u"theme.plist"_s}));
    EXPECT_EQ(readAll(folder + u"/background.png"_s), "background v2");
}

TEST_F(AddProductTest, HostileThemeNamesRefuseTheWholeTheme)
{
    // Stands in the folder that "../.." leads to from products/themes, so replacing or clearing
    // that folder would destroy it.
    QFile canary(documentsPath() + u"/Kolvo.sqlite"_s);
    ASSERT_TRUE(canary.open(QIODevice::WriteOnly));
    canary.write("database");
    canary.close();
    // The theme is otherwise valid, so only the name can cause the refusal. Backslash and colon
    // are refused on every platform, and 65 characters is one more than the longest name allowed.
    const QStringList names = {u"../x"_s, u"a/b"_s,          u""_s,     u"."_s,
                               u".."_s,   u"../.."_s,        u"a\\b"_s, u".hidden"_s,
                               u"/abs"_s, QString(65, u't'), u"a:b"_s};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const AddProduct::Result result = install({goodTheme(name)});
        EXPECT_TRUE(result.installed.isEmpty());
        EXPECT_FALSE(result.problems.isEmpty());
    }
    // Nothing but the file made above: the images and archive of a refused theme are not written
    // either.
    EXPECT_EQ(documentFiles(), QStringList{u"Kolvo.sqlite"_s});
    EXPECT_EQ(readAll(documentsPath() + u"/Kolvo.sqlite"_s), "database");
}

TEST_F(AddProductTest, BadOrPartialPackKeepsTheInstalledTheme)
{
    ASSERT_TRUE(install({goodTheme(u"aurora"_s)}).succeeded());
    const QStringList before = documentFiles();
    // 32 MiB of zeros packs into a small archive, so its size shows only when it is unpacked.
    // Built once here and shared by the one case that uses it.
    const QString bomb = emoticonZip({{u"bomb.png"_s, QByteArray(32 * 1024 * 1024, '\0')}});

    struct Case
    {
        const char *what;
        ThemeXml theme;
    };
    // Starts each case from a fresh valid theme and makes one change. The new display name tells
    // the replacement's plist from the installed one.
    const auto with = [this](const std::function<void(ThemeXml &)> &change) {
        ThemeXml theme = goodTheme(u"aurora"_s, u"Aurora new"_s);
        change(theme);
        return theme;
    };
    const QList<Case> cases = {
        {"no themeInfo", with([](ThemeXml &t) { t.themeInfo = QString(); })},
        {"themeInfo not Base64", with([](ThemeXml &t) { t.themeInfo = u"abc"_s; })},
        {"image escapes", with([](ThemeXml &t) {
             // Seen from themes/aurora this would land in products, two levels up.
             t.images.append({u"../../evil.png"_s, b64("x")});
         })},
        {"image named emoticons", with([](ThemeXml &t) {
             // Would clash with the folder the archive is unpacked into.
             t.images.append({u"emoticons"_s, b64("x")});
         })},
        {"image named theme.plist", with([](ThemeXml &t) {
             // Would overwrite the plist written from themeInfo.
             t.images.append({u"theme.plist"_s, b64("x")});
         })},
        {"image not Base64", with([](ThemeXml &t) {
             // The name is fine here and only the data is bad; one unreadable image refuses the
             // whole theme.
             t.images.append({u"b.png"_s, u"@@"_s});
         })},
        {"archive named emoticons", with([](ThemeXml &t) { t.archive->first = u"emoticons"_s; })},
        {"archive named theme.plist",
         with([](ThemeXml &t) { t.archive->first = u"theme.plist"_s; })},
        {"zip-slip archive", with([this](ThemeXml &t) {
             // One good entry and two that climb, with slashes and with backslashes. From
             // products/themes/aurora/emoticons, four steps up is the documents folder, where
             // documentFiles() would find evil.png. The good entry must not be kept either.
             t.archive->second = emoticonZip({{u"ok.png"_s, "ok"},
                                              {u"../../../../evil.png"_s, "pwned"},
                                              {u"a\\..\\..\\..\\evil2.png"_s, "pwned"}});
         })},
        {"link in archive", with([this](ThemeXml &t) {
             // The entry is a link whose target is the path given as its content. documentFiles()
             // lists links, so one that was created would show.
             t.archive->second =
                 emoticonZip({{u"link.png"_s, "/etc/passwd", ZipFixtureEntry::Kind::Symlink}});
         })},
        {"zip bomb", with([&bomb](ThemeXml &t) { t.archive->second = bomb; })},
        {"garbled archive", with([](ThemeXml &t) { t.archive->second = b64("PK\3\4garbage"); })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const AddProduct::Result result = install({c.theme});
        EXPECT_FALSE(result.succeeded());
        EXPECT_TRUE(result.installed.isEmpty());
        EXPECT_EQ(documentFiles(), before);
        // The file names of old and new theme are the same, so the plist's content has to show
        // that the old one is still in place.
        EXPECT_EQ(readAll(themesPath() + u"/aurora/theme.plist"_s), themePlist(u"Aurora"_s));
    }
}

// A pack of several themes is installed whole: when one of them cannot be written or put in
// place, none of them is, and the themes installed before stay as they were.
TEST_F(AddProductTest, AThemePackFailingOnItsSecondThemeInstallsNone)
{
    ASSERT_TRUE(install({goodTheme(u"aurora"_s, u"Aurora 1"_s)}).succeeded());
    // A plain file where the second theme's folder would go: it cannot be replaced.
    QFile blocker(themesPath() + u"/blocked"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    // Includes the plain file, which must also survive every case.
    const QStringList before = documentFiles();

    // Its name is good but its themeInfo cannot be decoded, so it fails while being written,
    // before anything has to be put in place.
    ThemeXml broken = goodTheme(u"second"_s);
    broken.themeInfo = u"@@"_s;
    struct Case
    {
        const char *what;
        QList<ThemeXml> themes;
    };
    // Four cases put a valid "Aurora 2" first, so the installed theme would change if themes were
    // taken one by one. The last puts a theme first that has no earlier version, where undoing
    // means removing it.
    const QList<Case> cases = {
        {"second not written", {goodTheme(u"aurora"_s, u"Aurora 2"_s), broken}},
        {"second cannot be put in place",
         {goodTheme(u"aurora"_s, u"Aurora 2"_s), goodTheme(u"blocked"_s)}},
        {"second has a bad name", {goodTheme(u"aurora"_s, u"Aurora 2"_s), goodTheme(u"../x"_s)}},
        {"the same theme twice",
         {goodTheme(u"aurora"_s, u"Aurora 2"_s), goodTheme(u"aurora"_s, u"Aurora 3"_s)}},
        {"new first, second not written", {goodTheme(u"fresh"_s), broken}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const AddProduct::Result result = install(c.themes);
        EXPECT_FALSE(result.succeeded());
        EXPECT_TRUE(result.installed.isEmpty());
        EXPECT_EQ(documentFiles(), before);
        // Still "Aurora 1", although the pack's first theme was a valid replacement for it.
        EXPECT_EQ(readAll(themesPath() + u"/aurora/theme.plist"_s), themePlist(u"Aurora 1"_s));
        // Checked by itself because an empty folder would not show in documentFiles().
        EXPECT_FALSE(QFileInfo::exists(themesPath() + u"/fresh"_s));
    }
    // A pack without a single theme is not a success, even though no theme in it failed.
    EXPECT_FALSE(install({}).succeeded());

    // Replaces one theme and adds another in one pack; the installed names come back in the pack's
    // order.
    const AddProduct::Result result =
        install({goodTheme(u"aurora"_s, u"Aurora 2"_s), goodTheme(u"fresh"_s)});
    EXPECT_TRUE(result.succeeded()) << result.problems.join(u'\n').toStdString();
    EXPECT_EQ(result.installed, QStringList({u"aurora"_s, u"fresh"_s}));
    EXPECT_EQ(readAll(themesPath() + u"/aurora/theme.plist"_s), themePlist(u"Aurora 2"_s));
    // "blocked" is the plain file from above, which a pack that does not name it leaves alone.
    EXPECT_EQ(QDir(themesPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({u"aurora"_s, u"blocked"_s, u"fresh"_s}));
}

TEST_F(AddProductTest, LinksInsideTheProductsTreeAreNotFollowed)
{
    // Lies outside the documents folder. Its one file shows whether anything was written or
    // deleted through a link.
    const QString outside = tempPath(u"outside"_s);
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile keep(outside + u"/keep.txt"_s);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep");
    keep.close();

    // The theme's own folder is a link elsewhere: neither removed through nor replaced.
    ASSERT_TRUE(QDir().mkpath(themesPath()));
    ASSERT_TRUE(QFile::link(outside, themesPath() + u"/aurora"_s));
    EXPECT_FALSE(install({goodTheme(u"aurora"_s)}).succeeded());
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{u"keep.txt"_s});
    // Refused rather than treated as an empty success: the link is neither followed nor taken for
    // a missing folder.
    EXPECT_FALSE(AddProduct::removeFolder(u"themes/aurora"_s));
    EXPECT_TRUE(QFileInfo::exists(outside + u"/keep.txt"_s));

    // The themes folder itself is a link.
    ASSERT_TRUE(QFile::remove(themesPath() + u"/aurora"_s));
    ASSERT_TRUE(QDir(themesPath()).removeRecursively());
    ASSERT_TRUE(QFile::link(outside, themesPath()));
    // The link is now one level above the theme's folder, so looking only at the last part of the
    // path would miss it.
    EXPECT_FALSE(install({goodTheme(u"aurora"_s)}).succeeded());
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"keep.txt"_s});
}

TEST_F(AddProductTest, PlainNamesAreAllowListed)
{
    // Dots inside a name are allowed, as in "a..b", and 64 characters is the longest that passes.
    const QStringList good = {u"aurora"_s, u"Aurora 2"_s, u"smile-1_b.png"_s, u"a..b"_s,
                              QString(64, u'x')};
    // A dot or a dash may not come first, an embedded null character is refused, and so is a
    // letter outside ASCII.
    const QStringList bad = {
        u""_s,         u"."_s,  u".."_s,  u"../x"_s, u"a/b"_s,          u"a\\b"_s,
        u".hidden"_s,  u"-x"_s, u"a:b"_s, u"a*b"_s,  QString(65, u'x'), u"a"_s + QChar(0) + u"b"_s,
        u"caf\u00e9"_s};
    for (const QString &name : good)
        EXPECT_TRUE(AddProduct::isPlainName(name)) << name.toStdString();
    for (const QString &name : bad)
        EXPECT_FALSE(AddProduct::isPlainName(name)) << name.toStdString();
}

TEST_F(AddProductTest, FileHelpersStayInsideTheProductsRoot)
{
    struct Case
    {
        QString file;
        QString folder;
    };
    // "a/../../x" goes down one level and up two, which ends above the products root. The empty
    // folder is refused as well, so files cannot be put into the root itself.
    const QList<Case> refused = {
        {u"x.png"_s, u"../x"_s},     {u"x.png"_s, u"/tmp"_s},     {u"x.png"_s, u"a/../../x"_s},
        {u"x.png"_s, u""_s},         {u"x.png"_s, u"a\\..\\b"_s}, {u"../x.png"_s, u"themes"_s},
        {u"a/x.png"_s, u"themes"_s}, {u""_s, u"themes"_s},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE((c.file + u" in "_s + c.folder).toStdString());
        // The last argument says that the content is Base64. It is valid here, so only the path
        // can be the reason for refusal.
        EXPECT_FALSE(AddProduct::saveFile(c.file, c.folder, b64("x"), true));
    }
    // Good names, but null content: there is nothing to write, and this counts as a failure.
    EXPECT_FALSE(AddProduct::saveFile(u"x.txt"_s, u"themes"_s, QString(), false));
    // The missing folders on the way are created, and with false as the last argument the text is
    // written as it stands.
    EXPECT_TRUE(AddProduct::saveFile(u"x.txt"_s, u"themes/t"_s, u"plain"_s, false));
    EXPECT_EQ(readAll(themesPath() + u"/t/x.txt"_s), "plain");
    // The one file saved is the only one, so the refused calls above left nothing behind.
    EXPECT_EQ(documentFiles(), QStringList{u"products/themes/t/x.txt"_s});

    // An empty path would mean the products root itself, which must not be removed.
    EXPECT_FALSE(AddProduct::removeFolder(u""_s));
    EXPECT_FALSE(AddProduct::removeFolder(u".."_s));
    EXPECT_FALSE(AddProduct::removeFolder(u"themes/../.."_s));
    // A folder that is not there counts as removed, so callers need not check for it first.
    EXPECT_TRUE(AddProduct::removeFolder(u"themes/missing"_s));
    EXPECT_TRUE(AddProduct::removeFolder(u"themes/t"_s));
    EXPECT_FALSE(QFileInfo::exists(themesPath() + u"/t"_s));
}

TEST_F(AddProductTest, ReinstallingTheCurrentThemeReloadsIt)
{
    ASSERT_TRUE(install({goodTheme(u"aurora"_s, u"Aurora 1"_s)}).succeeded());
    Settings::sharedInstance().setTheme(u"aurora"_s);
    // The shared instance has to be made after the setting changes for it to load this theme.
    Themer::resetSharedInstanceForTesting();
    EXPECT_EQ(Themer::sharedInstance().displayName(), u"Aurora 1"_s);

    int changes = 0;
    NotificationCenter::defaultCenter().addObserver(this, Themer::kThemeChangedNotification,
                                                    [&changes](const auto &) { ++changes; });
    ASSERT_TRUE(install({goodTheme(u"aurora"_s, u"Aurora 2"_s)}).succeeded());
    // The new name can be read as soon as install() returns, while the notification is waited for.
    // No reset is needed this time, as the installer reloads the theme.
    EXPECT_EQ(Themer::sharedInstance().displayName(), u"Aurora 2"_s);
    EXPECT_TRUE(waitUntil([&changes] { return changes == 1; }));

    // Another theme than the current one does not reload.
    ASSERT_TRUE(install({goodTheme(u"other"_s)}).succeeded());
    // Delivers whatever is pending first; otherwise a late notification would be missed and the
    // count would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    NotificationCenter::defaultCenter().removeObserver(this);
}
