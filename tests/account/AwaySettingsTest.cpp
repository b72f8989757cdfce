/*
 * Drives the away-mode screens with clicks, typed text and picker wheels, then checks the table
 * rows, the shared Settings values and the names of the queued network operations. A test puts its
 * starting values into Settings, opens the away screen by its URL, acts on it and reads the
 * results back from the same Settings singleton. Uploads are queued when the away screen is left,
 * not while it is up, so goBack() is the step that ends a change. The duration screen can be
 * opened only after the away screen, because its URL is mapped only while that one lives.
 */
#include "SettingsScreensFixture.h"

#include "Classes/account/away/AwayDurationSettingsController.h"
#include "Classes/account/away/AwaySettingsController.h"
#include "Classes/account/away/AwaySettingsDataSource.h"
#include "platform/ui/controls/PickerWheel.h"
#include "platform/ui/tables/TableTextFieldItem.h"

namespace {

// Three presets whose member names sort as strings: "1", "10", "2".
const QString kThreePresets =
    uR"({"away_messages": {"2": {"header": "In a meeting", "text": "I am in a meeting."},
                          "10": {"header": "Driving", "text": "I am driving."},
                          "1": {"header": "At lunch", "text": "Out for lunch."}}})"_s;

} // namespace

// Shared by the away tests and, through AwayDurationTest, by the duration tests. It starts with
// away mode off, so a test that needs the choices at once calls setAway(true) before openAway().
class AwaySettingsTest : public SettingsScreensFixture
{
protected:
    // The base SetUp runs first, so the values and screen registrations here are added on top of
    // what it prepares.
    void SetUp() override
    {
        SettingsScreensFixture::SetUp();
        Settings &settings = Settings::sharedInstance();
        settings.setAway(false);
        // The presets are kept as one JSON text under the AwayMessages key. The malformed-presets
        // test replaces this same key to see how the screen copes.
        settings.setInitializedSettings({{u"AwayMessages"_s, kThreePresets}});
        // The away screen and, while it lives, its duration screen, as the application maps them.
        registerScreen<AwaySettingsController>(
            this, u"tt://settings/away"_s,
            [](const QString &, const QVariantMap &) { return new AwaySettingsController(); });
        registerScreenClass<AwayDurationSettingsController>(
            {}, [](const QString &, const QVariantMap &) {
                return new AwayDurationSettingsController();
            });
    }

    AwaySettingsController *openAway()
    {
        return open<AwaySettingsController>(u"tt://settings/away"_s);
    }

    // Reaches the real switch through the data source, so a click on it takes the same path as a
    // user's click.
    static Switch *awaySwitch(AwaySettingsController *screen)
    {
        return screen->awayDataSource()->awaySwitchItem()->switchControl();
    }

    // Returns the field from its item and not from a visible cell, so it can be asked for even
    // while a preset's text is shown in its place.
    static TextField *customField(AwaySettingsController *screen)
    {
        return screen->awayDataSource()->customMessageItem()->textField();
    }
};

TEST_F(AwaySettingsTest, OffShowsOnlyTheSwitchAndTurningItOnShowsTheChoicesAtOnce)
{
    AwaySettingsController *screen = openAway();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), u"Tarnel"_s);
    TableView *table = screen->tableView();
    // With away mode off the table has the switch section alone; the choices and the message
    // sections are absent, not empty.
    ASSERT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(rowTexts(table, 0), QStringList{u"Tarnel"_s});
    EXPECT_FALSE(awaySwitch(screen)->isOn());
    ASSERT_NE(screen->introLabel(), nullptr);
    EXPECT_TRUE(screen->introLabel()->text().contains(Settings::sharedInstance().clientName()));
    snapshot(u"away-off"_s);

    UserInput::click(awaySwitch(screen));
    EXPECT_TRUE(Settings::sharedInstance().away());
    // No wait stands between the click and this check, so all three sections must be in place by
    // the time the click returns.
    ASSERT_EQ(table->numberOfSections(), 3);
    // The rows follow the JSON member names sorted as strings: "1" gives At lunch, "10" gives
    // Driving, "2" gives In a meeting. Sorting them as numbers would put Driving last. The custom
    // row comes after the presets, at row 3.
    EXPECT_EQ(rowTexts(table, 1),
              (QStringList{u"At lunch"_s, u"Driving"_s, u"In a meeting"_s, u"Custom Message"_s}));
    // Nothing chosen yet: the custom message is, with the default text stored twice over, and
    // the field starts empty under its placeholder.
    EXPECT_EQ(imageOf(screen, 1, 3), u"bundle://Checkmark-32.png"_s);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(imageOf(screen, 1, row), u"bundle://NoCheckmark-32.png"_s) << row;
    Settings &settings = Settings::sharedInstance();
    // The stored key is the word custom for the custom row; a preset is stored under its header.
    EXPECT_EQ(settings.awayMessageKey(), u"custom"_s);
    EXPECT_EQ(settings.awayMessageText(), Localizer::localizedString(u"I am away"_s));
    EXPECT_EQ(settings.awayCustomMessageText(), Localizer::localizedString(u"I am away"_s));
    EXPECT_TRUE(customField(screen)->text().isEmpty());
    EXPECT_EQ(customField(screen)->placeholderText(), u"Create your own message"_s);
    // The message section follows the choices; scrolled to, the field is there to type in.
    EXPECT_EQ(itemAt(screen, 2, 0), screen->awayDataSource()->customMessageItem());
    // The scroll is not animated and pending events are run after it, so the row is laid out
    // before its visibility is read.
    table->scrollToRowAtIndexPath({2, 0}, TableView::ScrollPosition::Bottom, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(customField(screen)->isVisible());
    EXPECT_EQ(table->dataSource()->titleForHeaderInSection(table, 1), u"Tarnel Mode"_s);
    EXPECT_EQ(table->dataSource()->titleForHeaderInSection(table, 2), u"Tarnel Message"_s);
    // Nothing reaches the server before the screen is left.
    EXPECT_TRUE(queued().isEmpty());
    snapshot(u"away-on-custom"_s);
}

TEST_F(AwaySettingsTest, ChoosingAPresetTicksItStoresItAndShowsItsTextInPlaceOfTheField)
{
    // Set before the screen opens, so the table starts with its three sections and row {1, 1} can
    // be tapped straight away.
    Settings::sharedInstance().setAway(true);
    AwaySettingsController *screen = openAway();
    ASSERT_NE(screen, nullptr);
    TableView *table = screen->tableView();
    // Section 1, row 1 is Driving, whose member name in the JSON is "10". The key saved is the
    // header and not that member name, and the text is copied to the away message with it.
    tapRow(table, {1, 1});
    Settings &settings = Settings::sharedInstance();
    EXPECT_EQ(settings.awayMessageKey(), u"Driving"_s);
    EXPECT_EQ(settings.awayMessageText(), u"I am driving."_s);
    EXPECT_EQ(imageOf(screen, 1, 1), u"bundle://Checkmark-32.png"_s);
    EXPECT_EQ(imageOf(screen, 1, 3), u"bundle://NoCheckmark-32.png"_s);
    // Section 2 keeps a single row for either choice. For a preset that row is plain text, so the
    // custom field must no longer be visible.
    EXPECT_EQ(rowTexts(table, 2), QStringList{u"I am driving."_s});
    EXPECT_FALSE(customField(screen)->isVisible());
    TableViewCell *message = table->cellForRowAtIndexPath({2, 0});
    // A row without a cell gives null, so this must hold before the label is read.
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textLabel()->palette().color(QPalette::WindowText), QColor(Qt::gray));
    snapshot(u"away-on-preset"_s);

    // Back to the custom message: its text becomes the away message again.
    tapRow(table, {1, 3});
    EXPECT_EQ(settings.awayMessageKey(), u"custom"_s);
    // Nothing was typed in this test, so the two settings are compared with each other and not
    // with a fixed text.
    EXPECT_EQ(settings.awayMessageText(), settings.awayCustomMessageText());
    EXPECT_EQ(itemAt(screen, 2, 0), screen->awayDataSource()->customMessageItem());
}

TEST_F(AwaySettingsTest, ACustomMessageIsTypedAndConfirmedWithReturnABlankOneIsRefused)
{
    Settings &settings = Settings::sharedInstance();
    settings.setAway(true);
    AwaySettingsController *screen = openAway();
    ASSERT_NE(screen, nullptr);
    TextField *field = customField(screen);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Three spaces make the field non-empty but still blank, so the refusal covers more than an
    // empty field.
    UserInput::type(field, u"   "_s);
    pressReturn(field);
    AlertView *alert = AlertView::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), u"Oops"_s);
    EXPECT_EQ(alert->message(), u"Please enter a custom message"_s);
    // The refused field keeps the focus, so the user can type again once the alert is closed.
    EXPECT_TRUE(field->isFirstResponder());
    // The alert has to be closed here, or the later check that no alert is visible would fail
    // because of this one.
    ASSERT_TRUE(alert->pressButtonWithTitle(u"OK"_s));

    // Clears the refused spaces first, so the saved text can be compared exactly with what is
    // typed next.
    field->setText(QString());
    UserInput::type(field, u"Back at five"_s);
    pressReturn(field);
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    EXPECT_EQ(settings.awayCustomMessageText(), u"Back at five"_s);
    // The custom choice is the active one, so confirming updates both the custom text and the away
    // message in use.
    EXPECT_EQ(settings.awayMessageText(), u"Back at five"_s);
    EXPECT_EQ(settings.awayMessageKey(), u"custom"_s);
    EXPECT_EQ(customField(screen)->text(), u"Back at five"_s);
    snapshot(u"away-custom-typed"_s);
}

TEST_F(AwaySettingsTest, TheCustomMessageStopsAtTheLongestMessageButTakesDeletionsAndReplacements)
{
    Settings &settings = Settings::sharedInstance();
    settings.setAway(true);
    // The limit is lowered to ten before the screen opens, so a short text is enough to reach it.
    settings.setMaxMessageLength(10);
    AwaySettingsController *screen = openAway();
    ASSERT_NE(screen, nullptr);
    TextField *field = customField(screen);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Thirteen characters are typed; the first ten stay and "ABC" is dropped.
    UserInput::type(field, u"0123456789ABC"_s);
    EXPECT_EQ(field->text(), u"0123456789"_s);
    // A deletion must pass even when the field is full: ten characters become nine.
    UserInput::key(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), u"012345678"_s);
    // The "9" brings the length from nine back to ten, and the "X" after it is refused.
    UserInput::type(field, u"9X"_s);
    EXPECT_EQ(field->text(), u"0123456789"_s);
    // At the limit, a selected character replaced by another keeps the length.
    field->setSelection(0, 1);
    // The new length is what counts: ten, less the one selected, plus the one typed, is still ten.
    // A check of the current length alone would refuse this key.
    UserInput::type(field, u"Z"_s);
    EXPECT_EQ(field->text(), u"Z123456789"_s);
}

TEST_F(AwaySettingsTest, LeavingUploadsOnceAndFetchesOnlyWhenAwayModeWentOff)
{
    // One visit to the screen: the away state before and after it, and the operations expected in
    // the queue, in order.
    struct Case
    {
        const char *name;
        bool before;
        bool after;
        QStringList expected;
        // Whether the inbox skips its away notice once.
        bool warned;
    };
    // Each visit uploads the settings, even when nothing was changed. Only going from on to off
    // adds a Retriever after the upload, and only going from off to on sets the warning flag.
    const Case cases[] = {
        {"on to off", true, false, {u"SettingsUpdater"_s, u"Retriever"_s}, false},
        {"on stays on", true, true, {u"SettingsUpdater"_s}, false},
        {"off to on", false, true, {u"SettingsUpdater"_s}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The queue is shared by the passes, so it is emptied for each one. It is then suspended
        // so that operations stay in it to be listed and do not start running.
        NetworkOperation::resetQueueForTesting();
        NetworkOperation::queue().setSuspended(true);
        Settings::sharedInstance().setAway(c.before);
        // A value is stored here so that finding it empty after goBack() proves that leaving
        // cleared it.
        Settings::sharedInstance().setAwayUntil(u"03/14/2026 12:00:00"_s);
        // Reset in each pass, so a flag set by one case cannot be taken for the result of the
        // next.
        Settings::sharedInstance().setAwayWarningIssued(false);
        AwaySettingsController *screen = openAway();
        ASSERT_NE(screen, nullptr);
        if (c.before != c.after)
            UserInput::click(awaySwitch(screen));
        EXPECT_EQ(Settings::sharedInstance().away(), c.after);
        // The switch has already changed the setting, yet nothing may be queued until the screen
        // is left.
        EXPECT_TRUE(queued().isEmpty());
        goBack();
        EXPECT_EQ(queued(), c.expected);
        EXPECT_TRUE(Settings::sharedInstance().awayUntil().isEmpty());
        EXPECT_EQ(Settings::sharedInstance().awayWarningIssued(), c.warned);
    }
}

TEST_F(AwaySettingsTest, AMessageTypedButNotConfirmedIsKeptWhenTheScreenIsLeft)
{
    Settings &settings = Settings::sharedInstance();
    settings.setAway(true);
    AwaySettingsController *screen = openAway();
    ASSERT_NE(screen, nullptr);
    TextField *field = customField(screen);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Return is not pressed, so goBack() alone has to save the text, both as the custom text and
    // as the away message.
    UserInput::type(field, u"Gone fishing"_s);
    goBack();
    EXPECT_EQ(settings.awayCustomMessageText(), u"Gone fishing"_s);
    EXPECT_EQ(settings.awayMessageText(), u"Gone fishing"_s);
}

TEST_F(AwaySettingsTest, MalformedPresetsGiveOnlyTheCustomRow)
{
    // These fail at different depths: text that does not parse, an array at the top, an array in
    // place of the messages object, and messages that are not objects themselves.
    const QString texts[] = {
        u""_s,
        u"not json"_s,
        u"[1, 2]"_s,
        uR"({"away_messages": [1, 2]})"_s,
        uR"({"away_messages": {"1": "text only", "2": 7}})"_s,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(AwaySettingsDataSource::presets(text).isEmpty());
    }
    // A preset whose members are missing or not texts reads them as empty.
    const auto partial =
        AwaySettingsDataSource::presets(uR"({"away_messages": {"1": {"header": 5}}})"_s);
    // An entry that is an object stays in the list even with unusable members, while an entry that
    // is a bare text or number is left out.
    ASSERT_EQ(partial.size(), 1);
    EXPECT_TRUE(partial.first().header.isEmpty());
    EXPECT_TRUE(partial.first().text.isEmpty());

    Settings::sharedInstance().setAway(true);
    // Replaces the presets from SetUp with JSON that breaks off. Away mode is on, so section 1
    // exists and must hold the custom row alone.
    Settings::sharedInstance().setInitializedSettings({{u"AwayMessages"_s, u"{broken"_s}});
    AwaySettingsController *screen = openAway();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rowTexts(screen->tableView(), 1), QStringList{u"Custom Message"_s});
}

TEST_F(AwaySettingsTest, TheDurationScreenIsMappedOnlyWhileTheAwayScreenLives)
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    EXPECT_FALSE(map.isMapped(u"tt://changeAwayDuration"_s));
    AwaySettingsController *screen = openAway();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(map.isMapped(u"tt://changeAwayDuration"_s));
    goBack();
    // Deletions asked for with deleteLater() are not carried out by a plain processEvents(), so
    // they are delivered here. The mapping goes when the screen is destroyed, not when it is left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(waitUntil([&] { return !map.isMapped(u"tt://changeAwayDuration"_s); }));
}

// Adds nothing to the fixture; it gives the duration tests a suite name of their own.
class AwayDurationTest : public AwaySettingsTest
{
};

TEST_F(AwayDurationTest, TheWheelsSaveHoursAndQuartersWithTheStartAndTheUploadSendsThem)
{
    Settings &settings = Settings::sharedInstance();
    settings.setAway(true);
    AwaySettingsController *away = openAway();
    ASSERT_NE(away, nullptr);
    // Opened second on purpose: without a living away screen this URL has no mapping.
    auto *duration = open<AwayDurationSettingsController>(u"tt://changeAwayDuration"_s);
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(duration->title(), u"Away Duration"_s);
    PickerView *picker = duration->pickerView();
    ASSERT_NE(picker, nullptr);
    // Thirteen rows are 0 to 12 hours, and four rows are the quarters of an hour. In titleForRow
    // the row comes first and the component second.
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 13);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 4);
    EXPECT_EQ(picker->titleForRow(1, 0), u"1 hour"_s);
    EXPECT_EQ(picker->titleForRow(12, 0), u"12 hours"_s);
    EXPECT_EQ(picker->titleForRow(3, 1), u"45 minutes"_s);
    // Covering the away screen saves nothing yet.
    EXPECT_TRUE(queued().isEmpty());
    snapshot(u"away-duration"_s);

    // The user turns each wheel with the keys: 3 hours, then 45 minutes.
    picker->setFocus();
    // Both wheels start at row 0, so three steps down reach "3" on the hours wheel and the third
    // quarter, ".75", on the minutes wheel.
    for (int i = 0; i < 3; ++i)
        UserInput::key(picker->wheelForComponent(0), Qt::Key_Down);
    for (int i = 0; i < 3; ++i)
        UserInput::key(picker->wheelForComponent(1), Qt::Key_Down);
    // The choices are polled, as a wheel may still be moving when the key call returns.
    ASSERT_TRUE(waitUntil([&] {
        return duration->chosenAwayHours() == u"3"_s && duration->chosenAwayMinutes() == u".75"_s;
    }));
    UserInput::click(duration->saveButton());
    // The two choices are joined as text, "3" and ".75" giving "3.75"; the quarter brings its own
    // decimal point.
    EXPECT_EQ(settings.awayDuration(), u"3.75"_s);
    // The start is saved together with the duration, to the minute. The fixed text can match only
    // while the clock that the screen reads is held still.
    EXPECT_EQ(settings.awayFrom(), u"03/14/2026 09:26"_s);
    EXPECT_TRUE(settings.awayDurationChanged());
    // Save also closes the duration screen, which brings the away screen back into view.
    ASSERT_TRUE(waitUntil([&] { return away->isViewVisible(); }));

    // Leaving the away screen keeps the chosen duration for the upload it queues.
    goBack();
    // Away mode stayed on, so the upload is queued without a Retriever.
    EXPECT_EQ(queued(), QStringList{u"SettingsUpdater"_s});
    EXPECT_EQ(settings.awayDuration(), u"3.75"_s);
    EXPECT_TRUE(settings.awayDurationChanged());
}

TEST_F(AwayDurationTest, TheWheelsStartAtTheStoredDurationAndAnUnknownOneStartsAtZero)
{
    // The expected numbers are wheel rows, not minutes: "2.25" gives hour row 2 and quarter row 1.
    // "4.5" counts as a half, row 2, and ".50" without an hour means hour 0. "36" is past the last
    // hour row, so both wheels go to 0, while "3.10" keeps its hour and only the quarter falls
    // back.
    const struct
    {
        const char *stored;
        int hours;
        int minutes;
    } cases[] = {
        {"2.25", 2, 1}, {"2", 2, 0}, {"0.0", 0, 0}, {"12.75", 12, 3}, {".50", 0, 2}, {"4.5", 4, 2},
        {"36", 0, 0},   {"x", 0, 0}, {"-1", 0, 0},  {"1.2.3", 0, 0},  {"", 0, 0},    {"3.10", 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const auto rows =
            AwayDurationSettingsController::rowsForDuration(QString::fromLatin1(c.stored));
        EXPECT_EQ(rows.first, c.hours);
        EXPECT_EQ(rows.second, c.minutes);
    }

    // A value the server stored that the wheels cannot show: Save stores what they show.
    Settings &settings = Settings::sharedInstance();
    settings.setAway(true);
    settings.setAwayDuration(u"36"_s);
    ASSERT_NE(openAway(), nullptr);
    auto *duration = open<AwayDurationSettingsController>(u"tt://changeAwayDuration"_s);
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(duration->pickerView()->selectedRowInComponent(0), 0);
    // Neither wheel was turned, yet Save overwrites the stored "36" with the zero position on
    // show.
    UserInput::click(duration->saveButton());
    EXPECT_EQ(settings.awayDuration(), u"0.0"_s);
}

TEST_F(AwayDurationTest, TurningOnlyOneWheelSavesItWithTheOtherAsShown)
{
    Settings &settings = Settings::sharedInstance();
    settings.setAway(true);
    settings.setAwayDuration(u"2.25"_s);
    ASSERT_NE(openAway(), nullptr);
    auto *duration = open<AwayDurationSettingsController>(u"tt://changeAwayDuration"_s);
    ASSERT_NE(duration, nullptr);
    PickerView *picker = duration->pickerView();
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    // One step down moves the quarter from row 1 to row 2, ".25" to ".50". The hours wheel is
    // never touched, so its "2" has to come from the row it shows and not from a turn.
    UserInput::key(picker->wheelForComponent(1), Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return duration->chosenAwayMinutes() == u".50"_s; }));
    UserInput::click(duration->saveButton());
    EXPECT_EQ(settings.awayDuration(), u"2.50"_s);
    EXPECT_TRUE(settings.awayDurationChanged());
}
