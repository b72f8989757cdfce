#include "SignUpFixture.h"

#include "Classes/account/signup/ChangeNumberFromCountryController.h"
#include "Classes/account/signup/NumberPickerView.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/text/StyledText.h"
#include "platform/ui/text/StyledTextLabel.h"
#include "platform/ui/text/TextField.h"
#include "tests/ui/InputTestSupport.h"

class NumberCountryScreensTest : public SignUpFixture
{
protected:
    // The sign-up table with the country choice pushed on it from its row.
    ChangeNumberFromCountryController2 *openChoiceFromSignUp()
    {
        // A null table is handed back to the caller, whose ASSERT_TRUE then stops the test before
        // any row is tapped.
        auto *table = open<SignUpMainController2>(u"tt://signUpMain"_s);
        if (!table)
            return nullptr;
        // Remembered before the tap, because tests later compare the top screen with this table.
        signUp = table;
        tapRow(table, 0, 5);
        // The cast gives null if the tap opened some other screen, so a moved row shows up as a
        // failed assertion.
        return qobject_cast<ChangeNumberFromCountryController2 *>(topScreen());
    }
    // A QPointer turns null when the table is destroyed, so a later comparison cannot match a
    // stale address.
    QPointer<SignUpMainController2> signUp;
};

TEST_F(NumberCountryScreensTest, OfferedCountriesAreNamedSortedAndFlagged)
{
    // Codes are trimmed, any letter case is read, and a code without a name is left out.
    offerCountries(u"US, gb,ZZ, ,DE"_s);
    // Stored in upper case although the list offers "gb"; the row still has to get the check-mark
    // flag.
    Settings::sharedInstance().setNumberFromCountry(u"GB"_s);
    ChangeNumberFromCountryController2 *choice = openChoiceFromSignUp();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->title(), u"Kolvo Phone Number"_s);
    // "US, gb,ZZ, ,DE" yields five pieces; ZZ and the blank one fall out, and the other three are
    // ordered by name.
    const QList<std::pair<QString, QString>> expected{
        {u"Germany"_s, u"bundle://flag-de.png"_s},
        {u"United Kingdom"_s, u"bundle://flag-gb-check.png"_s},
        {u"United States"_s, u"bundle://flag-us.png"_s},
    };
    EXPECT_EQ(rowsOf(choice, 0), expected);
    ASSERT_TRUE(choice->backButton());
    EXPECT_EQ(choice->backButton()->title(), u"Sign Up"_s);
    screenshot(u"NumberCountryChoice"_s);
}

TEST_F(NumberCountryScreensTest, CountryNamesFollowTheCurrentLanguage)
{
    // Set before the controller is built, since both the names and their order are expected in
    // this language.
    QLocale::setDefault(QLocale(u"de_DE"_s));
    offerCountries(u"US,GB,DE"_s);
    // The list can be read without the screen being pushed or shown.
    ChangeNumberFromCountryController2 choice;
    QStringList names;
    for (const Country &country : choice.countries())
        names.append(country.countryName());
    // Sorting is by the German name, not the code: "Vereinigte Staaten" comes before "Vereinigtes
    // Königreich", although GB would precede US.
    EXPECT_EQ(names, (QStringList{u"Deutschland"_s, u"Vereinigte Staaten"_s,
                                  u"Vereinigtes Königreich"_s}));
}

TEST_F(NumberCountryScreensTest, ChoosingInTheWizardEndsItOnTheSignUpTable)
{
    offerCountries(u"US,GB"_s);
    ChangeNumberFromCountryController2 *choice = openChoiceFromSignUp();
    ASSERT_TRUE(choice);
    // Checked before the tap, so that the false below is known to come from the choice.
    ASSERT_TRUE(Settings::sharedInstance().wizardMode());
    // Row 0 is the United Kingdom because rows are sorted by name, although US was offered first.
    tapRow(choice, 0, 0); // United Kingdom
    EXPECT_EQ(Settings::sharedInstance().numberFromCountry(), u"GB"_s);
    EXPECT_FALSE(Settings::sharedInstance().wizardMode());
    ASSERT_TRUE(waitUntil([&] { return topScreen() == signUp.data(); }));
    // The table must show the new choice on return: its last row now carries the check mark image.
    EXPECT_EQ(rowsOf(signUp, 0).last(),
              std::make_pair(u"Kolvo Phone Number"_s, u"bundle://Checkmark-32.png"_s));
    screenshot(u"SignUpTableCountryChosen"_s);
}

TEST_F(NumberCountryScreensTest, OutsideTheWizardAChoiceGoesBackOneScreen)
{
    offerCountries(u"US,GB"_s);
    Settings &settings = Settings::sharedInstance();
    // This first choice screen stays in the stack. After the two pushes below the order is table,
    // choice, between, choice, so one step back and a return to the first screen end in different
    // places.
    ChangeNumberFromCountryController2 *choice = openChoiceFromSignUp();
    ASSERT_TRUE(choice);
    // Another screen between, to tell one step back from the way to the first screen.
    auto *between = new ViewController();
    between->setTitle(u"Between"_s);
    signUp->navigationController()->pushViewController(between, false);
    // From here on the variable means the upper screen, the one that gets the tap.
    choice = new ChangeNumberFromCountryController2();
    signUp->navigationController()->pushViewController(choice, false);
    QCoreApplication::processEvents();
    // Switched off after the screens are open, because opening the choice from the table leaves
    // the wizard on, as the wizard test asserts.
    settings.setWizardMode(false);
    settings.setNumberFromCountry(u"US"_s);
    // The country already chosen is stored again and the screen closes the same way.
    tapRow(choice, 0, 1);
    EXPECT_EQ(settings.numberFromCountry(), u"US"_s);
    ASSERT_TRUE(waitUntil([&] { return topScreen() == between; }));
    EXPECT_FALSE(settings.wizardMode());
}

TEST_F(NumberCountryScreensTest, BackEndsTheWizardWithoutStoringAnything)
{
    offerCountries(u"US,GB"_s);
    ChangeNumberFromCountryController2 *choice = openChoiceFromSignUp();
    ASSERT_TRUE(choice);
    choice->backButton()->trigger();
    ASSERT_TRUE(waitUntil([&] { return topScreen() == signUp.data(); }));
    // No country was stored beforehand, so an empty value shows that leaving by the back button
    // wrote none.
    EXPECT_TRUE(Settings::sharedInstance().numberFromCountry().isEmpty());
    EXPECT_FALSE(Settings::sharedInstance().wizardMode());
}

TEST_F(NumberCountryScreensTest, WithAnAccountTheBackButtonSaysProfileInfo)
{
    offerCountries(QString());
    // A stored phone number is what makes an account here; it must be set before the choice screen
    // is built to get the other back title.
    Settings::sharedInstance().setTeravoxPhoneNumber(u"+15550001111"_s);
    auto *profile = open<SignUpSettingsController>(u"tt://signUpSettings"_s);
    ASSERT_TRUE(profile);
    auto *choice = new ChangeNumberFromCountryController2();
    profile->navigationController()->pushViewController(choice, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(choice->backButton()->title(), u"Profile Info"_s);
    // No list: no country to choose.
    EXPECT_TRUE(choice->countries().isEmpty());
    EXPECT_TRUE(rowsOf(choice, 0).isEmpty());
}

// Adds nothing to the fixture; it gives the terms tests a suite name of their own.
class ReacceptTermsTest : public SignUpFixture
{
};

TEST_F(ReacceptTermsTest, AgreeAcceptsTheTermsKeepsThemPendingAndCloses)
{
    Settings &settings = Settings::sharedInstance();
    // Starts as not accepted so that the true after the tap can come only from the agree button.
    settings.setTAndCAccepted(false);
    auto *terms = open<ReacceptTandCController>(u"tt://reacceptTandC"_s);
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->title(), u"Terms and Conditions"_s);
    auto source = std::dynamic_pointer_cast<SectionedDataSource>(terms->dataSource());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->sections(), QStringList{u"Our Terms Have Changed!"_s});
    // Both rows are reported as widgets, not text, so the wording is checked through termsLabel
    // below.
    EXPECT_EQ(textsOf(terms, 0), (QStringList{u"<widget>"_s, u"<widget>"_s}));
    // The label and its text are both tested for null here because the next line dereferences
    // them.
    ASSERT_TRUE(terms->termsLabel() && terms->termsLabel()->text());
    EXPECT_TRUE(terms->termsLabel()->text()->plainText().contains(u"updated our Terms of Use"_s));
    EXPECT_EQ(terms->welcomeButton()->title(), u"Welcome"_s);
    QVariantMap state;
    // A false result means the screen declines to have its state kept.
    EXPECT_FALSE(terms->persistView(state));
    screenshot(u"ReacceptTerms"_s);

    tapWidget(terms->agreeButton());
    EXPECT_TRUE(settings.tAndCAccepted());
    EXPECT_TRUE(settings.pendingTAndCReaccepted());
    EXPECT_TRUE(waitUntil([] { return !Navigator::sharedInstance().modalViewController(); }));
}

TEST_F(ReacceptTermsTest, WelcomeNeverChangesTheTerms)
{
    // Both starting values are needed: with one alone, a button that always wrote that value would
    // pass.
    for (bool accepted : {false, true}) {
        Settings &settings = Settings::sharedInstance();
        settings.setTAndCAccepted(accepted);
        // Set to true so that the clearing done by the welcome button can be seen.
        settings.setNewAccountRequested(true);
        auto *terms = open<ReacceptTandCController>(u"tt://reacceptTandC"_s);
        ASSERT_TRUE(terms);
        terms->welcomeButton()->trigger();
        // An assertion rather than an expectation, because the second turn opens the same modal
        // screen again and needs the first one gone.
        ASSERT_TRUE(waitUntil([] { return !Navigator::sharedInstance().modalViewController(); }));
        EXPECT_EQ(settings.tAndCAccepted(), accepted);
        EXPECT_FALSE(settings.pendingTAndCReaccepted());
        EXPECT_FALSE(settings.newAccountRequested());
    }
}

class OlderNumberCountryTest : public SignUpFixture
{
protected:
    // Pushes onto whatever screen is on top, and gives null if that screen has no navigation
    // controller.
    ChangeNumberFromCountryController *pushOlderScreen()
    {
        auto *host = topScreen();
        auto *navigation = host ? host->navigationController() : nullptr;
        if (!navigation)
            return nullptr;
        auto *screen = new ChangeNumberFromCountryController();
        navigation->pushViewController(screen, false);
        QCoreApplication::processEvents();
        return screen;
    }
    // Turns the wheel's row into a name through countryArray, so the two must keep the same order.
    // QList::value gives a default Country for a row out of range.
    static QString selectedName(ChangeNumberFromCountryController *screen)
    {
        return screen->countryArray()
            .value(screen->pickerView()->selectedRowInComponent(0))
            .countryName();
    }
};

TEST_F(OlderNumberCountryTest, TypingSteersTheWheelAndReturnStoresTheCountry)
{
    offerCountries(u"US,GB,DE,FR"_s);
    Settings &settings = Settings::sharedInstance();
    settings.setWizardMode(true);
    ChangeNumberFromCountryController *screen = pushOlderScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), u"Number Country"_s);
    EXPECT_EQ(screen->pickerView()->numberOfRowsInComponent(0), 4);
    // The sorted rows are France, Germany, United Kingdom, United States; the wheel starts on the
    // last of them, not on row 0.
    EXPECT_EQ(selectedName(screen), u"United States"_s);
    auto *row = qobject_cast<NumberPickerView *>(screen->pickerView()->viewForRow(1, 0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title(), u"Germany"_s);
    // Focus arrives through the event loop, and the typing below depends on it.
    ASSERT_TRUE(waitUntil([&] { return screen->dummyTextField()->hasFocus(); }));

    TextField *field = screen->dummyTextField();
    input::type(field, u"G"_s);
    EXPECT_EQ(selectedName(screen), u"Germany"_s);
    // A match empties the field, so the next letter starts a new search.
    EXPECT_TRUE(field->text().isEmpty());
    screenshot(u"OlderNumberCountryWheel"_s);
    // Letters no name begins with collect until the third, which clears them.
    input::type(field, u"XQ"_s);
    EXPECT_EQ(field->text(), u"XQ"_s);
    input::type(field, u"Z"_s);
    EXPECT_TRUE(field->text().isEmpty());
    // Failed letters leave the wheel where the last match put it.
    EXPECT_EQ(selectedName(screen), u"Germany"_s);
    // "U" is the United States, not the first name beginning with U.
    input::type(field, u"U"_s);
    EXPECT_EQ(selectedName(screen), u"United States"_s);
    input::type(field, u"F"_s);
    EXPECT_EQ(selectedName(screen), u"France"_s);

    // Return stores the row the wheel stands on, here France from the last letter typed.
    input::key(field, Qt::Key_Return);
    EXPECT_EQ(settings.numberFromCountry(), u"FR"_s);
    EXPECT_FALSE(settings.wizardMode());
    EXPECT_TRUE(waitUntil([] { return topScreen()->title() == u"Host"_s; }));
}

TEST_F(OlderNumberCountryTest, WithoutCountriesItSaysSoAndReturns)
{
    offerCountries(QString());
    ChangeNumberFromCountryController *screen = pushOlderScreen();
    ASSERT_TRUE(screen);
    // With an empty list the call reports false and an alert stands in for the wheel; the screen
    // closes after OK is pressed.
    EXPECT_FALSE(screen->showCountryWheel());
    AlertView *alert = AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), u"Only US numbers are available right now."_s);
    alert->pressButtonWithTitle(u"OK"_s);
    EXPECT_TRUE(waitUntil([] { return topScreen()->title() == u"Host"_s; }));
    EXPECT_TRUE(Settings::sharedInstance().numberFromCountry().isEmpty());
}
