/*
 * These tests drive the theme and skin settings screens by tapping rows, and check the stored
 * choice, the row texts, the notifications sent and, for themes, the colours on the window. Themes
 * are real folders written to the downloaded themes path before a screen opens. The stored theme
 * is set first and the shared Themer reset after it, so that the engine starts from that setting.
 * Notifications and the bar's tint may arrive after the tap, so they are awaited, while settings
 * and rows are read at once.
 */
#include "AccountScreenFixture.h"

#include "Classes/account/themes/SkinSettingsController.h"
#include "Classes/account/themes/ThemeSettingsController.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "platform/ui/media/URLImageView.h"

#include <QDir>
#include <QFile>

namespace {

// Stands for the store's screen at a category.
class ThemeStoreStandIn : public ViewController
{
    Q_OBJECT
};

} // namespace

class ThemeSettingsScreenTest : public AccountScreenFixture
{
protected:
    void SetUp() override
    {
        AccountScreenFixture::SetUp();
        GlobalStyleSheet::install();
        // The fixture's address is the observer's key, and the same address removes it in
        // TearDown(). The callback counts each change of theme, so tests can tell one notification
        // from two.
        NotificationCenter::defaultCenter().addObserver(
            this, Themer::kThemeChangedNotification,
            [this](const Notification &) { ++themeChanges; });
    }
    void TearDown() override
    {
        // The callback writes to this fixture, so it is removed before the base class takes the
        // rest down and before the object is destroyed.
        NotificationCenter::defaultCenter().removeObserver(this);
        AccountScreenFixture::TearDown();
    }

    // A downloaded theme: a folder with its theme.plist (a display name, a navigation bar colour
    // and a plain background picture of `background` colour).
    void installTheme(const QString &folder, const QString &displayName, const QString &barColor,
                      QColor background)
    {
        const QString path = Themer::downloadedThemesPath() + u'/' + folder;
        ASSERT_TRUE(QDir().mkpath(path));
        // A picture of one colour makes every point of the background predictable, so a single
        // pixel of a screenshot can show which theme is worn.
        QImage picture(320, 480, QImage::Format_RGB32);
        picture.fill(background);
        ASSERT_TRUE(picture.save(path + u"/bg.png"_s));
        // The file is closed, and its contents flushed, when `plist` goes out of scope, so the
        // theme is complete on disk once this helper returns.
        QFile plist(path + u"/theme.plist"_s);
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        // Both texts go into the XML unescaped, so a display name must not contain "&" or "<". The
        // colour is written as "200,30,30", three decimal numbers with commas.
        plist.write(
            u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
            "<key>displayName</key><string>%1</string>"
            "<key>backgroundImage</key><string>bg.png</string>"
            "<key>navBarColor</key><string>%2</string></dict></plist>"_s.arg(displayName, barColor)
                .toUtf8());
    }

    // The result may be null and nothing is recorded here, so each test asserts on it first.
    ThemeSettingsController *openThemes()
    {
        registerScreenClass<ThemeSettingsController>(
            {}, [](const QString &, const QVariantMap &) { return new ThemeSettingsController(); });
        return openMapped<ThemeSettingsController>(u"tt://settings/themes"_s,
                                                   u"ThemeSettingsController"_s);
    }

    // The section comes before the row here, while indexPathForRow() takes the row first. Swapping
    // two ints would compile without a warning.
    static void tapRow(TableViewController *screen, int section, int row)
    {
        const IndexPath path = IndexPath::indexPathForRow(row, section);
        screen->tableView()->scrollToRowAtIndexPath(path, TableView::ScrollPosition::Middle, false);
        touch::tapRow(screen->tableView(), path);
    }

    // Without a navigation controller this answers an invalid colour, which equals none of the
    // expected tints. A check then fails instead of crashing, and the call can be polled.
    static QColor barTint()
    {
        auto *navigation =
            qobject_cast<NavigationController *>(Navigator::sharedInstance().rootViewController());
        return navigation ? navigation->navigationBar()->tintColor() : QColor();
    }

    int themeChanges = 0;
};

TEST_F(ThemeSettingsScreenTest, ListsEveryThemeByFolderUnderItsDisplayNameWithTheCurrentChecked)
{
    // The folder sorts last but the display name begins with "A", so the expected place at index 2
    // shows that the folder decides the order.
    installTheme(u"zeta"_s, u"Alpha Glow"_s, u"200,30,30"_s, QColor(200, 30, 30));
    Settings::sharedInstance().setTheme(u"whiteout"_s);
    // The reset follows setTheme(), so the next shared instance starts from "whiteout" and not
    // from a theme loaded earlier.
    Themer::resetSharedInstanceForTesting();

    ThemeSettingsController *screen = openThemes();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->navigationItem()->title(), u"Themes"_s);
    EXPECT_EQ(rowsOf(screen->dataSource(), 0), QStringList{u"Get More Themes"_s});
    // Ordered by folder name ("default", "whiteout", "zeta"), shown by display name.
    const QStringList themes = rowsOf(screen->dataSource(), 1);
    ASSERT_EQ(themes.size(), 3);
    EXPECT_EQ(themes.at(1), u"Whiteout ✓"_s);
    EXPECT_EQ(themes.at(2), u"Alpha Glow"_s);
    EXPECT_EQ(themes.filter(u"✓"_s).size(), 1);
    // The screen wears the theme: its picture behind a transparent table, the bar's tint.
    ASSERT_NE(screen->backgroundImageView(), nullptr);
    EXPECT_FALSE(screen->backgroundImage().isNull());
    EXPECT_EQ(screen->backgroundImageView()->geometry(), screen->view()->rect());
    // This is the tint worn with "whiteout". Alpha Glow's 200,30,30 must not appear, as that theme
    // is only listed and not chosen.
    EXPECT_EQ(barTint(), QColor(120, 126, 138));
    QVariantMap state;
    EXPECT_FALSE(screen->persistView(state));
    ASSERT_TRUE(saveScreenshot(windowImage(), u"ThemeSettings"_s));
}

TEST_F(ThemeSettingsScreenTest, ChoosingAThemeStoresItReloadsItAndRethemesTheScreen)
{
    installTheme(u"zeta"_s, u"Alpha Glow"_s, u"200,30,30"_s, QColor(200, 30, 30));
    Settings::sharedInstance().setTheme(u"default"_s);
    Themer::resetSharedInstanceForTesting();
    ThemeSettingsController *screen = openThemes();
    ASSERT_NE(screen, nullptr);
    // Taken while "default" is worn, to be compared with the same pixel after the choice.
    const QImage before = windowImage();

    // Row 2 is "zeta", after "default" at 0 and "whiteout" at 1.
    tapRow(screen, ThemeSettingsController::ThemesSection, 2);
    EXPECT_EQ(Settings::sharedInstance().theme(), u"zeta"_s);
    EXPECT_EQ(Themer::sharedInstance().themeName(), u"zeta"_s);
    // The count must be exactly 1 here, because the second tap further down waits for it to become
    // 2.
    EXPECT_TRUE(waitUntil([&] { return themeChanges == 1; }));
    EXPECT_TRUE(rowsOf(screen->dataSource(), 1).contains(u"Alpha Glow ✓"_s));
    EXPECT_TRUE(waitUntil([&] { return barTint() == QColor(200, 30, 30); }));
    const QImage after = windowImage();
    ASSERT_TRUE(saveScreenshot(after, u"ThemeSettingsChosen"_s));
    // The red theme's picture shows through the table's margin.
    const QColor margin(after.pixel(4, 470));
    // The bounds leave room around the picture's 200 red and 30 green, so small differences in
    // drawing do not fail the test.
    EXPECT_GT(margin.red(), 150);
    EXPECT_LT(margin.green(), 80);
    EXPECT_NE(before.pixel(4, 470), after.pixel(4, 470));

    // Choosing the current theme again reloads it and tells the screens again.
    tapRow(screen, ThemeSettingsController::ThemesSection, 2);
    // The setting does not change this time, so the count going from 1 to 2 shows that the tap
    // itself triggers the reload.
    EXPECT_TRUE(waitUntil([&] { return themeChanges == 2; }));
    EXPECT_EQ(rowsOf(screen->dataSource(), 1).filter(u"✓"_s).size(), 1);
}

TEST_F(ThemeSettingsScreenTest, AStoredThemeThatCannotLoadLeavesTheWornThemeChecked)
{
    // The stored theme's folder has gone: the theme engine wears "default".
    Settings::sharedInstance().setTheme(u"vanished"_s);
    Themer::resetSharedInstanceForTesting();
    ThemeSettingsController *screen = openThemes();
    ASSERT_NE(screen, nullptr);
    // The setting names "vanished" but the engine wears "default". The check mark has to follow
    // the engine, for no row stands for the missing folder.
    EXPECT_EQ(Themer::sharedInstance().themeName(), u"default"_s);
    const QStringList themes = rowsOf(screen->dataSource(), 1);
    EXPECT_EQ(themes.filter(u"✓"_s).size(), 1);
    // "default" is the first folder in the order. Only the end of its text is tested, so its
    // display name does not matter, and a failure prints all the rows.
    EXPECT_TRUE(themes.first().endsWith(u" ✓"_s)) << themes.join(u'|').toStdString();
}

TEST_F(ThemeSettingsScreenTest, GetMoreThemesOpensTheStoreAtItsThemesAndIsCounted)
{
    registerScreen<ThemeStoreStandIn>(this, u"tt://store/(initWithCategory:)"_s,
                                      [](const QString &category, const QVariantMap &) {
                                          auto *store = new ThemeStoreStandIn();
                                          store->setTitle(category);
                                          return store;
                                      });
    ThemeSettingsController *screen = openThemes();
    ASSERT_NE(screen, nullptr);
    tapRow(screen, ThemeSettingsController::StoreSection, 0);
    auto *store =
        qobject_cast<ThemeStoreStandIn *>(Navigator::sharedInstance().topViewController());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->title(), u"theme"_s);
    EXPECT_EQ(analytics->events, QStringList{u"Get More Clicked=Themes"_s});
}

TEST_F(ThemeSettingsScreenTest, SkinRowsStoreTheirEntryAndKeepTheOther)
{
    Settings &settings = Settings::sharedInstance();
    // Both entries are set, so that changing one can show whether the other survives.
    settings.setSkin(
        {{u"background"_s, u"whiteBackground.png"_s}, {u"header_color"_s, u"Green"_s}});
    int skinChanges = 0;
    NotificationCenter::defaultCenter().addObserver(&skinChanges,
                                                    Settings::kSkinChangedNotification,
                                                    [&](const Notification &) { ++skinChanges; });
    registerScreenClass<SkinSettingsController>(
        {}, [](const QString &, const QVariantMap &) { return new SkinSettingsController(); });
    auto *screen =
        openMapped<SkinSettingsController>(u"tt://settings/skin"_s, u"SkinSettingsController"_s);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->navigationItem()->title(), u"Skin"_s);
    EXPECT_EQ(screen->dataSource()->titleForHeaderInSection(nullptr, 0), u"Background"_s);
    EXPECT_EQ(screen->dataSource()->titleForHeaderInSection(nullptr, 1), u"Header Color"_s);
    EXPECT_EQ(rowsOf(screen->dataSource(), 0), (QStringList{u"White ✓"_s, u"Blue Swirl"_s}));
    EXPECT_EQ(rowsOf(screen->dataSource(), 1), (QStringList{u"White"_s, u"Green ✓"_s, u"Blue"_s}));
    ASSERT_TRUE(saveScreenshot(windowImage(), u"SkinSettings"_s));
    // The test's own setSkin above has been told by now.
    waitUntil([] { return false; }, 50);
    // The count restarts only after the wait, so a late notification of the setup is not taken for
    // one caused by the tap.
    skinChanges = 0;

    tapRow(screen, 0, 1);
    // Only the background may change. "Green" must still be there, so the row has to store the map
    // with its other entry kept.
    EXPECT_EQ(settings.skin().value(u"background"_s).toString(), u"gradientBackground.png"_s);
    EXPECT_EQ(settings.skin().value(u"header_color"_s).toString(), u"Green"_s);
    EXPECT_TRUE(waitUntil([&] { return skinChanges >= 1; }));
    // The condition is never true, so this waits out its full limit. It gives a second
    // notification time to arrive, which "at least one" above would let through, before the count
    // must be exactly 1.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(skinChanges, 1);
    EXPECT_EQ(rowsOf(screen->dataSource(), 0), (QStringList{u"White"_s, u"Blue Swirl ✓"_s}));
    ASSERT_TRUE(saveScreenshot(windowImage(), u"SkinSettingsChosen"_s));
    // The callback refers to the local counter, so it is removed before the counter goes out of
    // scope.
    NotificationCenter::defaultCenter().removeObserver(&skinChanges);
}

#include "ThemeSettingsScreenTest.moc"
