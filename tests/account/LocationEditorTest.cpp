// The location editor: the country wheel steered by typing, the mouse wheel and clicks, then
// the zip code with its rule, and where the wizard goes next.
#include "ProfileFixture.h"

#include "Classes/account/NumberCountryCodes.h"

namespace {

// One step of a running sequence. The wheel and the hidden field carry over from the step before,
// so the order of the steps matters.
struct TypeAhead
{
    const char *typed;
    QString country; // the wheel's country afterwards
    QString field;   // what the hidden field keeps
};

// Holds accepted codes as well as refused ones, so both sides of a limit can stand in one table.
struct BadZipcode
{
    const char *name;
    QString country;
    QString zipcode;
    QString message; // empty: accepted
};

// What Settings holds before the editor opens, which may be a code, a name or nothing, and the
// full name the wheel must then show.
struct Preselection
{
    const char *name;
    QString stored;
    QString country;
};

} // namespace

class LocationEditorTest : public ProfileFixture
{
protected:
    ChangeZipcodeController *open()
    {
        return openEditor<ChangeZipcodeController>(u"tt://changeZipcode"_s);
    }

    // Reads the name from the wheel's selected row and not from Settings, so it also tells the
    // country before anything is saved.
    static QString shownCountry(ChangeZipcodeController *editor)
    {
        PickerView *wheel = editor->pickerView();
        return wheel->titleForRow(wheel->selectedRowInComponent(0), 0);
    }

    // The selected row must lie exactly in the selection band. This catches a wheel that reports a
    // row but has stopped between two, so callers let the wheel settle first.
    static void expectRowInBand(PickerView *wheel)
    {
        EXPECT_EQ(wheel->rectForRow(wheel->selectedRowInComponent(0), 0),
                  wheel->selectionBandForComponent(0));
    }

    // Leaves the wheel phase with Return and types the zip code.
    static void confirmCountryAndType(ChangeZipcodeController *editor, const QString &zipcode)
    {
        // One field serves both phases: it takes letters for the wheel and, after Return, the zip
        // code. A failed ASSERT leaves this helper but not the calling test.
        pressKey(Qt::Key_Return);
        ASSERT_FALSE(editor->showCountryWheel());
        ASSERT_TRUE(editor->zipcodeItem()->isFirstResponder());
        // Removes a stored zip code that the field may show, so an empty argument really leaves
        // the field empty.
        editor->zipcodeItem()->textField()->selectAll();
        pressKey(Qt::Key_Backspace);
        if (!zipcode.isEmpty())
            typeKeys(zipcode);
    }
};

TEST_F(LocationEditorTest, TypingTheStartOfANameTurnsTheWheel)
{
    // A letter that finds a country turns the wheel and leaves the field empty. "U" goes to the
    // United States, although other English names with U, such as Uganda, sort before it. After
    // "X", "Q" and "Z" the field is empty again, so "S" starts a new search and is not added to
    // the letters before it.
    const TypeAhead steps[] = {
        {"G", u"Gabon"_s, QString()},
        {"U", u"United States"_s, QString()},
        {"F", u"Falkland Islands"_s, QString()},
        // No name begins with X: up to two letters wait, the third clears the field.
        {"X", u"Falkland Islands"_s, u"X"_s},
        {"Q", u"Falkland Islands"_s, u"XQ"_s},
        {"Z", u"Falkland Islands"_s, QString()},
        // The English names write "St." for "Saint".
        {"S", u"Samoa"_s, QString()},
    };
    auto *editor = open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), u"Location"_s);
    EXPECT_TRUE(editor->showCountryWheel());
    EXPECT_EQ(shownCountry(editor), u"United States"_s);
    // The concealed field holds the keyboard while the wheel is shown, and that is how typed
    // letters reach the wheel.
    EXPECT_TRUE(editor->zipcodeItem()->isFirstResponder());
    EXPECT_TRUE(editor->zipcodeItem()->textField()->isConcealed());
    for (const TypeAhead &step : steps) {
        SCOPED_TRACE(step.typed);
        // The letters are typed in lower case, yet the field is expected to hold capitals, such as
        // "X" for "x".
        typeKeys(QString::fromLatin1(step.typed).toLower());
        // The wheel needs time to stop turning before its row is compared with the band.
        settle(300);
        EXPECT_TRUE(shownCountry(editor).startsWith(step.country))
            << shownCountry(editor).toStdString();
        // QString() compares equal to an empty text, so this accepts a null and an empty field
        // alike.
        EXPECT_EQ(editor->zipcodeItem()->text(), step.field);
        expectRowInBand(editor->pickerView());
    }
}

TEST_F(LocationEditorTest, TheWheelPreselectsTheStoredCountry)
{
    // A stored value is matched as a code without regard to case and also as a full name. With
    // nothing stored, or with no match, the wheel stands at the United States.
    const Preselection cases[] = {
        {"a code in lower case", u"gb"_s, u"United Kingdom"_s},
        {"an older full name", u"United Kingdom"_s, u"United Kingdom"_s},
        {"nothing stored", QString(), u"United States"_s},
        {"an unknown name", u"Atlantis"_s, u"United States"_s},
    };
    for (const Preselection &c : cases) {
        SCOPED_TRACE(c.name);
        Settings::sharedInstance().setCountry(c.stored);
        auto *editor = open();
        ASSERT_NE(editor, nullptr);
        settle(300);
        EXPECT_EQ(shownCountry(editor), c.country);
        expectRowInBand(editor->pickerView());
        // Resetting also drops the editors and the address patterns, so both are put back before
        // the next case opens its editor.
        resetScreens();
        registerEditors();
        mapPatterns();
    }
}

TEST_F(LocationEditorTest, TheCountryTurnedByWheelAndClickAndTheZipCodeAreSaved)
{
    Settings &settings = Settings::sharedInstance();
    makeAccount();
    settings.setCountry(u"DE"_s);
    settings.setZipcode(u"10115"_s);
    auto *editor = open();
    ASSERT_NE(editor, nullptr);
    PickerView *wheel = editor->pickerView();
    settle(300);
    ASSERT_EQ(shownCountry(editor), u"Germany"_s);
    // The wheel takes the top 216 pixels across the whole view, and the button lies 9 pixels below
    // it at 225.
    EXPECT_EQ(wheel->geometry(), QRect(0, 0, editor->view()->width(), 216));
    ASSERT_NE(editor->saveButton(), nullptr);
    EXPECT_EQ(editor->saveButton()->y(), 225);
    saveWindow(u"profile-location-wheel"_s);

    // One notch of the mouse wheel and a click on the row below the band: two countries on.
    const int start = wheel->selectedRowInComponent(0);
    // A notch of -1 moves the wheel one row down the list. The click then adds another, which
    // gives start + 2.
    scrollWheel(wheel->wheelForComponent(0), -1);
    // A row is as high as the band, so one band height below its centre is the middle of the next
    // row.
    const QRect band = wheel->selectionBandForComponent(0);
    click(wheel, QPoint(band.center().x(), band.center().y() + band.height()));
    settle(400);
    ASSERT_EQ(wheel->selectedRowInComponent(0), start + 2);
    expectRowInBand(wheel);
    // The expected code comes from the editor's own list at that row, so the test does not depend
    // on which countries follow Germany.
    const QString chosen = editor->countryArray().at(start + 2).countryCode();
    // The hidden field still holds the keyboard.
    EXPECT_TRUE(editor->zipcodeItem()->isFirstResponder());

    confirmCountryAndType(editor, u"12345"_s);
    // Return in the wheel phase has already stored the country, before the zip code is confirmed.
    EXPECT_EQ(settings.country(), chosen);
    // The wheel is made transparent and not removed, so the pointer taken at the start still
    // serves.
    EXPECT_EQ(wheel->alpha(), 0.0);
    EXPECT_FALSE(editor->zipcodeItem()->textField()->isConcealed());
    // Without the wheel the button moves up from 225 to 110.
    EXPECT_EQ(editor->saveButton()->y(), 110);
    saveWindow(u"profile-location-zipcode"_s);
    pressKey(Qt::Key_Return);
    settle();
    EXPECT_EQ(settings.zipcode(), u"12345"_s);
    EXPECT_EQ(settings.country(), chosen);
    // The country and the zip code were stored at different moments, yet they lead to a single
    // upload and a single event.
    EXPECT_EQ(queuedUploads(), 1);
    EXPECT_EQ(events->events(), QStringList{u"Profile Update|Updated=Location"_s});
    EXPECT_NE(topAs<ProfileTableStandIn>(), nullptr);
}

TEST_F(LocationEditorTest, ABadZipCodeShowsItsAlertAndNothingIsStored)
{
    // The upper limit counts blanks: "ABCDE FGHIJ KLM" has 5 + 1 + 5 + 1 + 3 = 15 characters and
    // is refused, while the same text without the M has 14 and passes. "9021O" ends in the letter
    // O, not a zero. The hyphen in "90210-1234" is accepted although the country wants digits.
    const BadZipcode cases[] = {
        {"two characters", u"US"_s, u"12"_s, u"Zip/Postal code must be at least 3 characters."_s},
        {"fifteen characters", u"GB"_s, u"ABCDE FGHIJ KLM"_s,
         u"Zip/Postal code must be fewer than 15 characters."_s},
        {"letters where the country wants digits", u"US"_s, u"9021O"_s,
         u"Zip/Postal codes of this country are numbers only."_s},
        {"a quote", u"GB"_s, u"SW1'A"_s,
         u"Zip/Postal code may hold only letters, numbers, blanks and hyphens."_s},
        {"fourteen characters", u"GB"_s, u"ABCDE FGHIJ KL"_s, QString()},
        {"a British code", u"GB"_s, u"SW1A 1AA"_s, QString()},
        {"a US code with its extension", u"US"_s, u"90210-1234"_s, QString()},
    };
    Settings &settings = Settings::sharedInstance();
    for (const BadZipcode &c : cases) {
        SCOPED_TRACE(c.name);
        settings.setCountry(c.country);
        // A marker that none of the typed codes equals, so it shows whether a refused code has
        // replaced the stored one.
        settings.setZipcode(u"kept"_s);
        auto *editor = open();
        ASSERT_NE(editor, nullptr);
        confirmCountryAndType(editor, c.zipcode);
        pressKey(Qt::Key_Return);
        AlertView *shown = alert();
        if (c.message.isEmpty()) {
            EXPECT_EQ(shown, nullptr);
            EXPECT_EQ(settings.zipcode(), c.zipcode);
        } else {
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->title(), u"Oops"_s);
            EXPECT_EQ(shown->message(), c.message);
            if (QString(c.name) == u"letters where the country wants digits"_s)
                saveWindow(u"profile-location-alert"_s);
            ASSERT_TRUE(shown->pressButtonWithTitle(u"OK"_s));
            settle();
            EXPECT_EQ(settings.zipcode(), u"kept"_s);
            EXPECT_EQ(top(), editor);
            // The person corrects it on the same screen.
            EXPECT_EQ(editor->zipcodeItem()->text(), c.zipcode);
        }
        // An accepted code and a refused one leave the screens in different states, so the next
        // case starts from fresh ones.
        resetScreens();
        registerEditors();
        mapPatterns();
    }
}

TEST_F(LocationEditorTest, AnEmptyZipCodeIsStoredAsTheDefault)
{
    Settings &settings = Settings::sharedInstance();
    settings.setCountry(u"US"_s);
    auto *editor = open();
    ASSERT_NE(editor, nullptr);
    confirmCountryAndType(editor, QString());
    pressKey(Qt::Key_Return);
    settle();
    EXPECT_EQ(alert(), nullptr);
    // An empty field is not held to the minimum of 3 characters. It raises no alert and is stored
    // as "00000".
    EXPECT_EQ(settings.zipcode(), u"00000"_s);
}

TEST_F(LocationEditorTest, SavingInTheWheelPhaseKeepsTheStoredZipCode)
{
    Settings &settings = Settings::sharedInstance();
    settings.setCountry(u"US"_s);
    settings.setZipcode(u"90210"_s);
    auto *editor = open();
    ASSERT_NE(editor, nullptr);
    typeKeys(u"g"_s);
    settle(300);
    ASSERT_EQ(shownCountry(editor), u"Gabon"_s);
    // A letter that steers nothing stays in the hidden field.
    typeKeys(u"x"_s);
    ASSERT_EQ(editor->zipcodeItem()->text(), u"X"_s);
    click(editor->saveButton());
    settle();
    EXPECT_EQ(alert(), nullptr);
    // The "X" in the field belongs to the wheel phase. Taken as a zip code it would be too short
    // and raise an alert, so the button must save the country alone.
    EXPECT_EQ(settings.zipcode(), u"90210"_s);
    EXPECT_EQ(settings.country(), u"GA"_s);
}

TEST_F(LocationEditorTest, TheDialingCodeFollowsTheCountryWithAnAccount)
{
    Settings &settings = Settings::sharedInstance();
    makeAccount();
    settings.setDialingCodes({{u"US"_s, u"1"_s}, {u"GB"_s, u"44"_s}});
    settings.setAppendLocalDialingCode(true);
    // The stored code "1" does not fit the country GB, whose code is "44", so saving has to
    // replace it.
    settings.setLocalDialingCode(u"1"_s);
    settings.setCountry(u"GB"_s);
    auto *editor = open();
    ASSERT_NE(editor, nullptr);
    confirmCountryAndType(editor, u"SW1A 1AA"_s);
    pressKey(Qt::Key_Return);
    settle();
    EXPECT_EQ(settings.localDialingCode(), u"44"_s);
    EXPECT_TRUE(settings.appendLocalDialingCode());

    // A country without a code switches local numbers off.
    settings.setCountry(u"FR"_s);
    editor = showEditor<ChangeZipcodeController>(u"tt://changeZipcode"_s);
    ASSERT_NE(editor, nullptr);
    confirmCountryAndType(editor, u"75001"_s);
    pressKey(Qt::Key_Return);
    settle();
    // France is not in the table of codes set above, so there is no code to store.
    EXPECT_EQ(settings.localDialingCode(), QString());
    EXPECT_FALSE(settings.appendLocalDialingCode());
    // One upload for each of the two saves.
    EXPECT_EQ(queuedUploads(), 2);
}

TEST_F(LocationEditorTest, TheWizardGoesToTheNumberCountryOnlyWithAChoiceOfTwo)
{
    // The text lists the countries that offer numbers. "US," holds a comma but just one code, so
    // it gives no choice. "US, GB" holds two, and the wizard goes on.
    const std::pair<QString, bool> cases[] = {
        {QString(), false},
        {u"US"_s, false},
        {u"US,"_s, false},
        {u"US, GB"_s, true},
    };
    Settings &settings = Settings::sharedInstance();
    for (const auto &[offered, choice] : cases) {
        SCOPED_TRACE(offered.toStdString());
        settings.setInitializedSettings({{u"NumberFromCountry"_s, offered}});
        settings.setWizardMode(true);
        settings.setCountry(u"US"_s);
        auto *editor = open();
        ASSERT_NE(editor, nullptr);
        // The editor opens without a save button in the wizard, so Return confirms the country and
        // then the zip code.
        EXPECT_EQ(editor->saveButton(), nullptr);
        confirmCountryAndType(editor, u"90210"_s);
        pressKey(Qt::Key_Return);
        settle();
        EXPECT_EQ(settings.zipcode(), u"90210"_s);
        if (choice) {
            EXPECT_TRUE(settings.wizardMode());
            EXPECT_EQ(
                Navigator::sharedInstance().visibleNavigationController()->viewControllers().size(),
                3);
        } else {
            EXPECT_FALSE(settings.wizardMode());
            EXPECT_EQ(
                Navigator::sharedInstance().visibleNavigationController()->viewControllers().size(),
                1);
        }
        EXPECT_NE(topAs<ProfileTableStandIn>(), nullptr);
        resetScreens();
        registerEditors();
        mapPatterns();
    }
}

TEST_F(LocationEditorTest, CountryNamesFollowTheLanguageAndItsOrder)
{
    // The language is set before the editor opens, because the names and their order are expected
    // in German from the start.
    QLocale::setDefault(QLocale(u"de_DE"_s));
    Settings::sharedInstance().setCountry(u"AT"_s);
    auto *editor = open();
    ASSERT_NE(editor, nullptr);
    settle(300);
    EXPECT_EQ(shownCountry(editor), u"Österreich"_s);
    const QList<Country> &countries = editor->countryArray();
    // The German order puts "Österreich" among the O's, before "Pakistan".
    int austria = -1;
    int pakistan = -1;
    int oman = -1;
    // Rows are found by country code, since the names depend on the language.
    for (int row = 0; row < countries.size(); ++row) {
        if (countries.at(row).countryCode() == u"AT"_s)
            austria = row;
        if (countries.at(row).countryCode() == u"PK"_s)
            pakistan = row;
        if (countries.at(row).countryCode() == u"OM"_s)
            oman = row;
    }
    // The value -1 means that the code was not found, and comparing rows would then say nothing
    // about the order.
    ASSERT_GE(austria, 0);
    // Sorting by character value would put "Ö" behind "Z" and so after "Pakistan". In German order
    // it counts as an O, and "Oman" comes first because m stands before s.
    EXPECT_LT(oman, austria);
    EXPECT_LT(austria, pakistan);
    saveWindow(u"profile-location-wheel-german"_s);
}

TEST(NumberCountryCodesTest, CodesAreTrimmedAndEmptyEntriesDropped)
{
    // In " RO ,, DE " the blanks are trimmed, the empty entry between the commas is dropped and
    // the order is kept. An empty text gives an empty list, not a list with one empty code.
    const std::pair<QString, QStringList> cases[] = {
        {QString(), {}},
        {u"US"_s, {u"US"_s}},
        {u"US,"_s, {u"US"_s}},
        {u"US, GB"_s, {u"US"_s, u"GB"_s}},
        {u" RO ,, DE "_s, {u"RO"_s, u"DE"_s}},
    };
    for (const auto &[text, codes] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(NumberCountryCodes::codesFromText(text), codes);
    }
}
