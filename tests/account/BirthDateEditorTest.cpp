// The birth-date editor: the wheels turned by keys, the mouse wheel and clicks, the 13-year
// rule and the age question.
#include "ProfileFixture.h"

namespace {

// The day counted from is part of the case, so the results do not depend on when the test runs.
struct AgoCase
{
    const char *name;
    QDate today;
    int years;
    QDate expected;
};

struct ReadCase
{
    const char *text;
    QDate expected; // invalid: not a date
};

} // namespace

class BirthDateEditorTest : public ProfileFixture
{
protected:
    // The editor takes its starting date from the settings, so a test stores the birth date before
    // calling this.
    ChangeDateOfBirthController *open()
    {
        return openEditor<ChangeDateOfBirthController>(u"tt://changeDateOfBirth"_s);
    }

    static PickerView *wheels(ChangeDateOfBirthController *editor)
    {
        return editor->newAccountBirthdatePicker()->pickerView();
    }

    // Each wheel's chosen row rests in the band.
    static void expectRowsInBand(PickerView *picker)
    {
        for (int component = 0; component < picker->numberOfComponents(); ++component) {
            SCOPED_TRACE(component);
            const int row = picker->selectedRowInComponent(component);
            // A wheel that stopped between two rows would have the right row selected but its
            // rectangle shifted, so the rectangles are compared exactly.
            EXPECT_EQ(picker->rectForRow(row, component),
                      picker->selectionBandForComponent(component));
        }
    }
};

TEST_F(BirthDateEditorTest, YearsAgoRollsA29thOfFebruaryOverToMarch)
{
    // Thirteen years before 29 February 2024 is in 2011, which has no such day, and the result
    // moves on to 1 March. QDate::addYears() would give 28 February instead, so it cannot simply
    // replace this method. Four years back is a leap year and keeps the day.
    const AgoCase cases[] = {
        {"an ordinary day", QDate(2026, 12, 18), 13, QDate(2013, 12, 18)},
        {"29 February", QDate(2024, 2, 29), 13, QDate(2011, 3, 1)},
        {"29 February to a leap year", QDate(2024, 2, 29), 4, QDate(2020, 2, 29)},
        {"new year's eve", QDate(2026, 12, 31), 13, QDate(2013, 12, 31)},
    };
    for (const AgoCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChangeDateOfBirthController::dateXYearsAgo(c.years, c.today), c.expected);
    }
}

TEST_F(BirthDateEditorTest, StoredDatesAreReadWithOneOrTwoDigitMonthsAndDays)
{
    // The month comes first, so "13/01/2001" is refused for its month 13. Spaces around the date
    // are ignored, and the year-first form is not accepted.
    const ReadCase cases[] = {
        {"01/05/2001", QDate(2001, 1, 5)},
        {"1/5/2001", QDate(2001, 1, 5)},
        {"1/1/1900", QDate(1900, 1, 1)},
        {" 12/31/1999 ", QDate(1999, 12, 31)},
        {"garbage", QDate()},
        {"13/01/2001", QDate()},
        {"2001-01-05", QDate()},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ChangeDateOfBirthController::birthdateFromText(QString::fromLatin1(c.text)),
                  c.expected);
    }
    // Writing always pads to two digits, so a date read as "1/5/2001" is stored back as
    // "01/05/2001".
    EXPECT_EQ(ChangeDateOfBirthController::birthdateText(QDate(2001, 1, 5)), u"01/05/2001"_s);
}

TEST_F(BirthDateEditorTest, TheWheelsTurnedByKeysWheelAndClickSaveTheDayAndOpenGender)
{
    Settings &settings = Settings::sharedInstance();
    // In wizard mode the button reads Next, and saving opens the gender editor without queuing an
    // upload.
    settings.setWizardMode(true);
    settings.setBirthdate(u"05/17/1990"_s);
    auto *editor = open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), u"Date of Birth"_s);
    EXPECT_EQ(editor->saveButton()->titleForState(ControlState::Normal), u"Next"_s);
    DatePicker *picker = editor->newAccountBirthdatePicker();
    EXPECT_EQ(picker->date().date(), QDate(1990, 5, 17));
    EXPECT_EQ(picker->geometry(), QRect(0, 0, editor->tableView()->width(), 216));
    // The picker is 216 high from the top, so the button starts 9 below it.
    EXPECT_EQ(editor->saveButton()->y(), 225);
    // QRect::right() is one less than left plus width, so 1 is added to get the true edge, which
    // lies 10 inside the table.
    EXPECT_EQ(editor->saveButton()->geometry().right() + 1, editor->tableView()->width() - 10);

    // The year two down by the keys, the month one down by the mouse wheel, and the day by a
    // click on the row below the band.
    PickerView *turned = wheels(editor);
    // The click gives this wheel the key focus, so the two Down keys go to the year: 1990 becomes
    // 1992.
    click(turned->wheelForComponent(DatePicker::YearComponent));
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down);
    // One notch of -1 moves the month forward, from May to June.
    scrollWheel(turned->wheelForComponent(DatePicker::MonthComponent), -1);
    const QRect band = turned->selectionBandForComponent(DatePicker::DayComponent);
    // One band height below the middle of the band lies the next row, so the click moves the day
    // from 17 to 18.
    click(turned, QPoint(band.center().x(), band.center().y() + band.height()));
    ASSERT_TRUE(waitUntil([&] { return picker->date().date() == QDate(1992, 6, 18); }))
        << picker->date().date().toString(Qt::ISODate).toStdString();
    // The date can be right before the wheels have come to rest, so they get time to stop before
    // their rows are measured.
    settle(300);
    expectRowsInBand(turned);
    saveWindow(u"profile-birthdate"_s);

    click(editor->saveButton());
    settle();
    EXPECT_EQ(settings.birthdate(), u"06/18/1992"_s);
    EXPECT_EQ(events->events(), QStringList{u"Registration|Updated=DOB"_s});
    EXPECT_EQ(queuedUploads(), 0);
    EXPECT_NE(topAs<ChangeGenderController>(), nullptr);
}

TEST_F(BirthDateEditorTest, ThirteenYearsAgoTodayIsOldEnoughAndTheUploadIsQueued)
{
    Settings &settings = Settings::sharedInstance();
    makeAccount();
    // Without a second argument the years are counted back from the current day. This is the
    // latest birth date that passes; one day later brings up the age question, as the next test
    // shows.
    const QDate birthday = ChangeDateOfBirthController::dateXYearsAgo(13);
    settings.setBirthdate(ChangeDateOfBirthController::birthdateText(birthday));
    auto *editor = open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->saveButton()->titleForState(ControlState::Normal), u"Save Date of Birth"_s);
    click(editor->saveButton());
    settle();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(settings.birthdate(), ChangeDateOfBirthController::birthdateText(birthday));
    // Outside the wizard, saving queues an upload, records a Profile Update event instead of a
    // Registration one, and goes back to the profile table.
    EXPECT_EQ(queuedUploads(), 1);
    EXPECT_EQ(events->events(), QStringList{u"Profile Update|Updated=DOB"_s});
    EXPECT_NE(topAs<ProfileTableStandIn>(), nullptr);
}

TEST_F(BirthDateEditorTest, AFutureOrTooYoungDateAsksTheAgeQuestion)
{
    const QDate today = QDate::currentDate();
    // From just inside the limit to well outside it: one day short of thirteen, five years old,
    // born tomorrow, and born three years from now.
    const QDate tooYoung[] = {ChangeDateOfBirthController::dateXYearsAgo(13).addDays(1),
                              today.addYears(-5), today.addDays(1), today.addYears(3)};
    Settings &settings = Settings::sharedInstance();
    makeAccount();
    for (const QDate &day : tooYoung) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        settings.setBirthdate(ChangeDateOfBirthController::birthdateText(day));
        auto *editor = open();
        ASSERT_NE(editor, nullptr);
        click(editor->saveButton());
        AlertView *question = alert();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->title(), u"Age Verification"_s);
        EXPECT_EQ(question->buttonTitleAtIndex(0), u"No"_s);
        EXPECT_EQ(question->buttonTitleAtIndex(1), u"Yes"_s);
        // The question looks alike for each date, so one picture is enough.
        if (day == today.addDays(1))
            saveWindow(u"profile-birthdate-age-question"_s);
        // No: the rule is told and nothing changes.
        ASSERT_TRUE(question->pressButtonWithTitle(u"No"_s));
        // The answer No closes the question and brings up a second alert, so the alert is fetched
        // again.
        AlertView *told = alert();
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told->title(), u"Birthdate not in Range"_s);
        EXPECT_TRUE(told->message().contains(u"Kolvo"_s));
        ASSERT_TRUE(told->pressButtonWithTitle(u"Ok"_s));
        settle();
        EXPECT_EQ(settings.birthdate(), ChangeDateOfBirthController::birthdateText(day));
        // The editor stays open after No, so the user can choose another date.
        EXPECT_EQ(top(), editor);
        EXPECT_EQ(queuedUploads(), 0);
        // Each pass needs a fresh editor that reads the next stored date. Clearing the screens
        // comes first, then the editors and URL patterns are registered again for the next open().
        resetScreens();
        registerEditors();
        mapPatterns();
    }
    EXPECT_TRUE(events->events().isEmpty());
}

TEST_F(BirthDateEditorTest, YesToTheAgeQuestionStoresTheDefaultDateWhichShowsNextTime)
{
    Settings &settings = Settings::sharedInstance();
    settings.setWizardMode(true);
    // Someone born today is zero years old, which is sure to bring up the question.
    settings.setBirthdate(ChangeDateOfBirthController::birthdateText(QDate::currentDate()));
    auto *editor = open();
    ASSERT_NE(editor, nullptr);
    click(editor->saveButton());
    AlertView *question = alert();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(question->pressButtonWithTitle(u"Yes"_s));
    settle();
    // Yes stores the default date and not the one on the wheels. The wizard still moves on to the
    // gender editor, but no event is recorded.
    EXPECT_EQ(settings.birthdate(), ChangeDateOfBirthController::kDefaultBirthDate);
    EXPECT_TRUE(events->events().isEmpty());
    EXPECT_NE(topAs<ChangeGenderController>(), nullptr);

    // Opened afresh later, the editor shows the stored default.
    settings.setWizardMode(false);
    resetScreens();
    registerEditors();
    mapPatterns();
    auto *again = open();
    ASSERT_NE(again, nullptr);
    // The stored default reads back as an ordinary date, so it is shown as it stands and not
    // replaced by today.
    EXPECT_EQ(again->newAccountBirthdatePicker()->date().date(), QDate(1900, 1, 1));
}

TEST_F(BirthDateEditorTest, AnUnreadableStoredDateShowsToday)
{
    // This text does not parse as a date, so the picker falls back to the current day.
    Settings::sharedInstance().setBirthdate(u"someday"_s);
    auto *editor = open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->newAccountBirthdatePicker()->date().date(), QDate::currentDate());
}
