/*
 * Tests the screen that switches location sharing and chooses the distance unit. The screen is
 * opened by its URL, and a change goes into Settings at once, while the upload is queued when the
 * screen is left. The tests therefore read Settings right after a tap but look at the queue after
 * goBack. Settings, the location manager, the operation queue and the label table are shared by
 * the whole process, so they are put back to a known state between tests or cases.
 */
#include "tests/account/SettingsScreensFixture.h"

#include "Classes/compose/vicina/VicinaSettingsController.h"
#include "Classes/compose/vicina/VicinaSettingsDataSource.h"
#include "Classes/shell/location/QZLocationMgr.h"

class VicinaSettingsTest : public SettingsScreensFixture
{
protected:
    // Sharing off, no unit and no accepted terms is the starting point the tests count on. The URL
    // is registered here because openVicina goes through it.
    void SetUp() override
    {
        SettingsScreensFixture::SetUp();
        QZLocationMgr::resetSharedInstanceForTesting();
        Settings &settings = Settings::sharedInstance();
        settings.setShareMyLocation(false);
        settings.setDistanceUnitOfMeasure(QString());
        settings.setGeoTermsAcceptDate(QString());
        registerScreen<VicinaSettingsController>(
            this, u"tt://settings/vicina"_s,
            [](const QString &, const QVariantMap &) { return new VicinaSettingsController(); });
    }

    // Goes in the reverse order of SetUp, with the location manager last. Resetting it here as
    // well keeps a refusal or running updates from reaching later tests.
    void TearDown() override
    {
        SettingsScreensFixture::TearDown();
        QZLocationMgr::resetSharedInstanceForTesting();
    }

    VicinaSettingsController *openVicina()
    {
        return open<VicinaSettingsController>(u"tt://settings/vicina"_s);
    }

    // Looked up on each call, so no test holds the switch's pointer while the table gains or loses
    // a section.
    static Switch *shareSwitch(VicinaSettingsController *screen)
    {
        return screen->vicinaDataSource()->shareSwitchItem()->switchControl();
    }
};

TEST_F(VicinaSettingsTest, SwitchingSharingOnWelcomesAndShowsTheUnitsWithMilesTicked)
{
    VicinaSettingsController *screen = openVicina();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), u"Vicina"_s);
    TableView *table = screen->tableView();
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(rowTexts(table, 0), QStringList{u"Share My Location"_s});
    snapshot(u"vicina-off"_s);

    // The unit was empty until now. Switching on adds the second section and also stores "miles",
    // so a unit is set even when the user never taps one.
    UserInput::click(shareSwitch(screen));
    Settings &settings = Settings::sharedInstance();
    EXPECT_TRUE(settings.shareMyLocation());
    AlertView *alert = AlertView::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), u"Welcome to Vicina!"_s);
    EXPECT_EQ(alert->message(), Localizer::localizedString(u"vicina_intro"_s));
    // Must hold before the rows of section 1 are read.
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(rowTexts(table, 1), (QStringList{u"Miles"_s, u"Kilometers"_s}));
    EXPECT_EQ(settings.distanceUnitOfMeasure(), u"miles"_s);
    EXPECT_EQ(imageOf(screen, 1, 0), u"bundle://Checkmark-32.png"_s);
    EXPECT_EQ(imageOf(screen, 1, 1), u"bundle://NoCheckmark-32.png"_s);
    snapshot(u"vicina-welcome"_s);
    // The alert is closed here so that the check for no alert at the end tells something about
    // switching off.
    ASSERT_TRUE(alert->pressButtonWithTitle(u"OK"_s));
    // Nothing is uploaded until the screen is left.
    EXPECT_TRUE(queued().isEmpty());
    snapshot(u"vicina-on"_s);

    UserInput::click(shareSwitch(screen));
    EXPECT_FALSE(settings.shareMyLocation());
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

// The stored "Miles" with a capital still ticks the first row, so reading ignores case, while a
// tap writes the code in lower case.
TEST_F(VicinaSettingsTest, TheUnitIsStoredAsACodeAndATapOnTheTickedOneStillCounts)
{
    Settings &settings = Settings::sharedInstance();
    settings.setShareMyLocation(true);
    settings.setDistanceUnitOfMeasure(u"Miles"_s);
    VicinaSettingsController *screen = openVicina();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(imageOf(screen, 1, 0), u"bundle://Checkmark-32.png"_s);
    tapRow(screen->tableView(), {1, 1});
    EXPECT_EQ(settings.distanceUnitOfMeasure(), u"kilometers"_s);
    EXPECT_EQ(imageOf(screen, 1, 1), u"bundle://Checkmark-32.png"_s);
    EXPECT_EQ(imageOf(screen, 1, 0), u"bundle://NoCheckmark-32.png"_s);
    EXPECT_TRUE(screen->dirtyBit());
    snapshot(u"vicina-kilometers"_s);
    goBack();
    // Sharing is on when the screen is left, so the upload is followed by a Retriever.
    EXPECT_EQ(queued(), (QStringList{u"SettingsUpdater"_s, u"Retriever"_s}));

    NetworkOperation::resetQueueForTesting();
    // Suspended again after the reset, so that operations stay in the queue to be listed instead
    // of running.
    NetworkOperation::queue().setSuspended(true);
    screen = openVicina();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->dirtyBit());
    // Kilometers is ticked already. The tap changes no value but still marks the screen as
    // changed, which is why a new screen with a clear dirtyBit is needed to see it.
    tapRow(screen->tableView(), {1, 1});
    EXPECT_TRUE(screen->dirtyBit());
    EXPECT_EQ(settings.distanceUnitOfMeasure(), u"kilometers"_s);
}

// Leaving does two separate things: location updates run or stop according to the switch, and an
// upload is queued only if the switch was changed. "unchanged on" shows the difference, as updates
// start but the queue stays empty.
TEST_F(VicinaSettingsTest, LeavingTracksAsTheSwitchSaysAndUploadsOnlyAChange)
{
    struct Case
    {
        const char *name;
        bool before;
        bool toggle;
        QStringList expected;
        bool dated;
    };
    // Switching on queues the upload and a Retriever and records the terms date. Switching off
    // queues just the upload and leaves the date empty.
    const Case cases[] = {
        {"unchanged off", false, false, {}, false},
        {"unchanged on", true, false, {}, false},
        {"switched on", false, true, {u"SettingsUpdater"_s, u"Retriever"_s}, true},
        {"switched off", true, true, {u"SettingsUpdater"_s}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so queue, settings and location updates are reset for each.
        // Without stopUpdates, updates left running by "unchanged on" could hide a screen that
        // fails to start them.
        NetworkOperation::resetQueueForTesting();
        NetworkOperation::queue().setSuspended(true);
        Settings &settings = Settings::sharedInstance();
        settings.setShareMyLocation(c.before);
        settings.setGeoTermsAcceptDate(QString());
        locationManager().stopUpdates();
        VicinaSettingsController *screen = openVicina();
        ASSERT_NE(screen, nullptr);
        if (c.toggle) {
            UserInput::click(shareSwitch(screen));
            // Switching on shows the welcome alert and switching off shows none, so the button is
            // pressed only if an alert is there.
            if (AlertView *alert = AlertView::visibleAlert())
                alert->pressButtonWithTitle(u"OK"_s);
        }
        goBack();
        // The end state is on when exactly one of the two is true: on and toggled gives off, off
        // and toggled gives on.
        const bool sharing = c.before != c.toggle;
        EXPECT_EQ(locationManager().isUpdating(), sharing);
        EXPECT_EQ(queued(), c.expected);
        EXPECT_EQ(settings.geoTermsAcceptDate(), c.dated ? u"03/14/2026"_s : QString());
    }
}

// After a refusal the switch goes back to off and the screen counts as unchanged, so leaving it
// uploads nothing and starts no updates.
TEST_F(VicinaSettingsTest, ARefusedLocationKeepsSharingOffAndSaysWhereToAllowIt)
{
    locationManager().refuse();
    VicinaSettingsController *screen = openVicina();
    ASSERT_NE(screen, nullptr);
    UserInput::click(shareSwitch(screen));
    AlertView *alert = AlertView::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), u"Enable Location Services"_s);
    EXPECT_TRUE(alert->message().contains(Settings::sharedInstance().clientName()));
    EXPECT_FALSE(Settings::sharedInstance().shareMyLocation());
    EXPECT_FALSE(shareSwitch(screen)->isOn());
    EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
    EXPECT_FALSE(screen->dirtyBit());
    snapshot(u"vicina-location-refused"_s);
    ASSERT_TRUE(alert->pressButtonWithTitle(u"OK"_s));
    goBack();
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_FALSE(locationManager().isUpdating());

    // Once the platform allows it again, the same switch works.
    locationManager().fix();
    // A new screen after the refusal is lifted shows that the earlier refusal is not remembered.
    screen = openVicina();
    ASSERT_NE(screen, nullptr);
    UserInput::click(shareSwitch(screen));
    EXPECT_TRUE(Settings::sharedInstance().shareMyLocation());
}

// The labels are translated but Settings keeps the English codes, so a tap on "Meilen" must store
// "miles". Comparing the stored unit with the label would leave no row ticked here.
TEST_F(VicinaSettingsTest, TheStoredUnitDoesNotDependOnTheLanguageOfTheLabels)
{
    // Labels in another language; keys without a text show the key.
    Localizer::setTable({{u"Miles"_s, u"Meilen"_s}, {u"Kilometers"_s, u"Kilometres"_s}});
    Settings &settings = Settings::sharedInstance();
    settings.setShareMyLocation(true);
    settings.setDistanceUnitOfMeasure(u"kilometers"_s);
    VicinaSettingsController *screen = openVicina();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rowTexts(screen->tableView(), 1), (QStringList{u"Meilen"_s, u"Kilometres"_s}));
    // The unit stored in English is still the ticked one.
    EXPECT_EQ(imageOf(screen, 1, 1), u"bundle://Checkmark-32.png"_s);
    tapRow(screen->tableView(), {1, 0});
    EXPECT_EQ(settings.distanceUnitOfMeasure(), u"miles"_s);
    tapRow(screen->tableView(), {1, 1});
    EXPECT_EQ(settings.distanceUnitOfMeasure(), u"kilometers"_s);
    // The table is shared by the process, so it is emptied again for the tests that follow.
    Localizer::setTable({});
}
