/*
 * These tests open the sounds settings screen through its URL, tap its rows and switches, and
 * compare the row texts, the stored settings and the queue of uploads. Each test first puts the
 * shared Settings, device facts or store screen in place, and only then opens the screen. A chosen
 * sound stays pending while the screen is open, and its upload is queued when the screen is
 * popped, so tests of uploads need a base screen below it. The check mark is part of a row's text,
 * which is how the tests read the selection.
 */
#include "AccountScreenFixture.h"

#include "Classes/account/sounds/SoundsSettingsController.h"

namespace {

// Stands for the store's screen at its sound category.
class SoundStoreStandIn : public ViewController
{
    Q_OBJECT
};

} // namespace

class SoundsSettingsScreenTest : public AccountScreenFixture
{
protected:
    // A failed opening is recorded here but the null pointer is still returned, because the fatal
    // gtest macros need a void function. Callers therefore assert on the result before using it.
    SoundsSettingsController *openSounds()
    {
        registerScreenClass<SoundsSettingsController>({}, [](const QString &, const QVariantMap &) {
            return new SoundsSettingsController();
        });
        auto *screen = openMapped<SoundsSettingsController>(u"tt://settings/sounds"_s,
                                                            u"SoundsSettingsController"_s);
        EXPECT_NE(screen, nullptr);
        return screen;
    }

    // A finger on the row with `text` in the sounds section, scrolled into sight first.
    static void tapSound(SoundsSettingsController *screen, const QString &text)
    {
        const QStringList rows =
            rowsOf(screen->dataSource(), SoundsSettingsController::SoundsSection);
        // The sound already chosen carries " ✓" after its name, so a miss on the plain name is
        // tried again with the mark. Tapping "Bloop" thus works whether its row reads "Bloop" or
        // "Bloop ✓".
        qsizetype row = rows.indexOf(text);
        if (row < 0)
            row = rows.indexOf(text + u" ✓"_s);
        // A fatal failure leaves only this helper, not the test that called it, but it does keep a
        // row of -1 from becoming an index path.
        ASSERT_GE(row, 0) << text.toStdString();
        const IndexPath path =
            IndexPath::indexPathForRow(int(row), SoundsSettingsController::SoundsSection);
        TableView *table = screen->tableView();
        table->scrollToRowAtIndexPath(path, TableView::ScrollPosition::Middle, false);
        touch::tapRow(table, path);
    }

    // Leaves the screen as the back button does.
    static void goBack()
    {
        auto *navigation =
            qobject_cast<NavigationController *>(Navigator::sharedInstance().rootViewController());
        ASSERT_NE(navigation, nullptr);
        // The pop is not animated, so callers can count the queued uploads right after this call.
        navigation->popViewControllerAnimated(false);
    }

    // A screen under the sounds screen, so that leaving it has somewhere to go.
    void openBase()
    {
        // Call this before openSounds(): the order of opening is the order on the stack, and the
        // pop in goBack() must uncover this screen.
        registerScreen<SoundStoreStandIn>(
            this, u"tt://base"_s,
            [](const QString &, const QVariantMap &) { return new SoundStoreStandIn(); });
        Navigator::sharedInstance().openURL(u"tt://base"_s);
    }
};

TEST_F(SoundsSettingsScreenTest, ShowsTheSwitchesTheStoreRowAndEverySoundWithTheConfirmedOneChecked)
{
    Settings &settings = Settings::sharedInstance();
    settings.setSoundFile(u"bloop.caf"_s);
    settings.setVibrate(false);
    settings.setPlaySounds(true);
    // The purchased sound is one of the 20 rows expected below. It is listed among the others and
    // not appended, since the last row is still "Tokyo".
    SoundLocker::sharedInstance().addPurchasedSound(u"chime_bright.caf"_s, u"Bright Chime"_s);

    SoundsSettingsController *screen = openSounds();
    ASSERT_NE(screen, nullptr);
    const auto source = screen->dataSource();
    EXPECT_EQ(source->numberOfSectionsInTableView(nullptr), 3);
    EXPECT_EQ(source->titleForHeaderInSection(nullptr, 0), u"When messages arrive"_s);
    EXPECT_EQ(source->titleForHeaderInSection(nullptr, 2), u"Sounds"_s);
    EXPECT_EQ(rowsOf(source, 0), (QStringList{u"Vibrate off"_s, u"Play Sound on"_s}));
    EXPECT_EQ(rowsOf(source, 1), QStringList{u"Get More Sounds"_s});
    const QStringList sounds = rowsOf(source, 2);
    ASSERT_EQ(sounds.size(), 20);
    EXPECT_EQ(sounds.first(), u"Abstract Sound"_s);
    EXPECT_EQ(sounds.last(), u"Tokyo"_s);
    EXPECT_TRUE(sounds.contains(u"Bloop ✓"_s));
    EXPECT_TRUE(sounds.contains(u"Bright Chime"_s));
    // The filter counts marked rows, so this also fails if a second sound is checked beside
    // "Bloop".
    EXPECT_EQ(sounds.filter(u"✓"_s).size(), 1);
    EXPECT_EQ(screen->navigationItem()->title(), u"Sounds"_s);
    QVariantMap state;
    EXPECT_FALSE(screen->persistView(state));
    ASSERT_TRUE(saveScreenshot(windowImage(), u"SoundsSettings"_s));
}

TEST_F(SoundsSettingsScreenTest, TheVibrateRowIsOnlyOnAnIPhone)
{
    // The device facts are replaced before the screen is opened. Without the vibrate row, "Play
    // Sound" moves from row 1 to row 0 of the first section.
    Device::current().setFacts(Device::padFacts());
    SoundsSettingsController *screen = openSounds();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rowsOf(screen->dataSource(), 0), QStringList{u"Play Sound on"_s});
}

TEST_F(SoundsSettingsScreenTest, ChoosingASoundPlaysItChecksItAndUploadsItOnLeaving)
{
    Settings &settings = Settings::sharedInstance();
    settings.setSoundFile(u"bloop.caf"_s);
    openBase();
    SoundsSettingsController *screen = openSounds();
    ASSERT_NE(screen, nullptr);

    tapSound(screen, u"Sonar"_s);
    const QStringList sounds = rowsOf(screen->dataSource(), 2);
    EXPECT_TRUE(sounds.contains(u"Sonar ✓"_s));
    EXPECT_EQ(sounds.filter(u"✓"_s).size(), 1);
    // Playing is awaited, while the row texts are checked straight after the tap. The file heard
    // is the .wav, though the setting below names the same sound as .caf.
    EXPECT_TRUE(waitUntil([&] { return heard->playedFiles() == QStringList{u"sonar.wav"_s}; }));
    // The choice goes to the pending value. The confirmed sound file stays "bloop.caf", which is
    // why the reopened screen at the end checks "Bloop" again.
    EXPECT_EQ(settings.pendingSoundFile(), u"sonar.caf"_s);
    EXPECT_TRUE(screen->dirtyBit());
    // While the screen is open the change only sets the dirty bit. The count goes from 0 here to 1
    // after goBack().
    EXPECT_EQ(settingsUploadsQueued(), 0);
    ASSERT_TRUE(saveScreenshot(windowImage(), u"SoundsSettingsChosen"_s));

    goBack();
    EXPECT_EQ(settingsUploadsQueued(), 1);

    // Until the server confirms it, the screen opened again checks the confirmed sound.
    SoundsSettingsController *again = openSounds();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(rowsOf(again->dataSource(), 2).contains(u"Bloop ✓"_s));
}

TEST_F(SoundsSettingsScreenTest, OnlyChangesTheServerKeepsQueueAnUploadOnLeaving)
{
    // One run: `change` acts on the open screen, and the other values are what must hold after
    // leaving it, namely the uploads queued and the two stored switches.
    struct Case
    {
        const char *name;
        std::function<void(SoundsSettingsController *)> change;
        int uploads;
        bool vibrate;
        bool play;
    };
    // Rows are those of the phone's layout, 0 for vibrate and 1 for play sound.
    const auto switchAt = [](SoundsSettingsController *screen, int row) {
        auto *item = dynamic_cast<TableControlItem *>(
            screen->dataSource()
                ->objectForRowAtIndexPath(nullptr, IndexPath::indexPathForRow(row, 0))
                .get());
        return item->switchControl();
    };
    // Each case starts from vibrate off and play sound on. Tapping vibrate gives on/on with no
    // upload, and tapping play sound gives off/off with one.
    const Case cases[] = {
        {"nothing", [](SoundsSettingsController *) {}, 0, false, true},
        {"vibrate only", [&](SoundsSettingsController *s) { touch::tapWidget(switchAt(s, 0)); }, 0,
         true, true},
        {"play sound", [&](SoundsSettingsController *s) { touch::tapWidget(switchAt(s, 1)); }, 1,
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetScreens();
        // The queue is emptied and made anew so that no upload of the previous case is counted,
        // then suspended so that an upload stays in it until it is counted.
        NetworkOperation::queue().cancelAllOperations();
        NetworkOperation::resetQueueForTesting();
        NetworkOperation::queue().setSuspended(true);
        // Settings are shared between the cases: "vibrate only" leaves vibrate on, while "play
        // sound" expects it off.
        Settings::sharedInstance().setVibrate(false);
        Settings::sharedInstance().setPlaySounds(true);
        shownWindow();
        openBase();
        SoundsSettingsController *screen = openSounds();
        ASSERT_NE(screen, nullptr);
        c.change(screen);
        goBack();
        EXPECT_EQ(settingsUploadsQueued(), c.uploads);
        EXPECT_EQ(Settings::sharedInstance().vibrate(), c.vibrate);
        EXPECT_EQ(Settings::sharedInstance().playSounds(), c.play);
    }
}

TEST_F(SoundsSettingsScreenTest, GetMoreSoundsOpensTheStoreAtItsSoundsAndIsCounted)
{
    // The part of the URL in brackets reaches the factory as its first argument. Keeping it as the
    // title lets the test read which category was asked for.
    registerScreen<SoundStoreStandIn>(this, u"tt://store/(initWithCategory:)"_s,
                                      [](const QString &category, const QVariantMap &) {
                                          auto *store = new SoundStoreStandIn();
                                          store->setTitle(category);
                                          return store;
                                      });
    SoundsSettingsController *screen = openSounds();
    ASSERT_NE(screen, nullptr);
    touch::tapRow(screen->tableView(),
                  IndexPath::indexPathForRow(0, SoundsSettingsController::StoreSection));
    auto *store =
        qobject_cast<SoundStoreStandIn *>(Navigator::sharedInstance().topViewController());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->title(), u"sound"_s);
    EXPECT_EQ(analytics->events, QStringList{u"Get More Clicked=Sounds"_s});
}

#include "SoundsSettingsScreenTest.moc"
