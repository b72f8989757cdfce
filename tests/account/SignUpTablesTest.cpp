/*
 * Checks what the sign-up and profile tables show, which editors they open and what they leave in
 * Settings. Each test that reads rows fills Settings first, opens the table by its address, and
 * then compares rows or taps. Section 0 holds the profile rows and section 1 of the sign-up table
 * holds two widget rows. Row numbers depend on the countries offered, so tests that tap by number
 * offer two countries for the sign-up table. Loops close one table fully before the next pass
 * opens another.
 */
#include "SignUpFixture.h"

#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/text/StyledText.h"
#include "platform/ui/text/StyledTextLabel.h"

namespace {

// Only the picture addresses are compared. An unfilled row has a picture of its own, so a row
// without any picture matches neither constant.
const QString kChecked = u"bundle://Checkmark-32.png"_s;
const QString kUnchecked = u"bundle://NoCheckmark-32.png"_s;

} // namespace

class SignUpTablesTest : public SignUpFixture
{
};

TEST_F(SignUpTablesTest, SignUpRowsFollowTheCountriesTheServiceOffers)
{
    // Two countries do more than add the phone number row: they also put Gender before Location,
    // where a single country or no list has Location first. In "US, " the part after the comma is
    // blank and does not count, so the table keeps five rows.
    const struct
    {
        QString offered;
        QStringList rows;
    } cases[] = {
        {QString(),
         {u"Name"_s, u"Email Address"_s, u"Date of Birth"_s, u"Location"_s, u"Gender"_s}},
        {u"US"_s, {u"Name"_s, u"Email Address"_s, u"Date of Birth"_s, u"Location"_s, u"Gender"_s}},
        {u"US,GB"_s,
         {u"Name"_s, u"Email Address"_s, u"Date of Birth"_s, u"Gender"_s, u"Location"_s,
          u"Kolvo Phone Number"_s}},
        // Blanks around the codes do not hide the second country.
        {u"US, GB"_s,
         {u"Name"_s, u"Email Address"_s, u"Date of Birth"_s, u"Gender"_s, u"Location"_s,
          u"Kolvo Phone Number"_s}},
        {u"US, "_s,
         {u"Name"_s, u"Email Address"_s, u"Date of Birth"_s, u"Location"_s, u"Gender"_s}},
    };
    for (const auto &c : cases) {
        offerCountries(c.offered);
        auto *table = open<SignUpMainController2>(u"tt://signUpMain"_s);
        ASSERT_TRUE(table) << c.offered.toStdString();
        EXPECT_EQ(textsOf(table, 0), c.rows) << c.offered.toStdString();
        EXPECT_EQ(textsOf(table, 1), (QStringList{u"<widget>"_s, u"<widget>"_s}));
        EXPECT_EQ(table->title(), u"Sign Up"_s);
        // True for both of the two-country cases, so this picture is taken twice under one name.
        if (c.rows.size() == 6)
            screenshot(u"SignUpTableSixRows"_s);
        table->handleBack();
        // The table may still be closing when handleBack() returns. Without the wait the next pass
        // could open its table while the old modal is still there.
        ASSERT_TRUE(waitUntil([] { return !Navigator::sharedInstance().modalViewController(); }));
    }
}

TEST_F(SignUpTablesTest, FilledRowsShowTheCheckImage)
{
    // Two countries are needed for the phone number row to exist at all.
    offerCountries(u"US,GB"_s);
    Settings &settings = Settings::sharedInstance();
    // Only a first name: the name is not complete yet.
    settings.setFirstName(u"Ann"_s);
    settings.setEmail(u"ann@example.com"_s);
    settings.setGender(u"F"_s);
    settings.setNumberFromCountry(u"GB"_s);
    auto *table = open<SignUpMainController2>(u"tt://signUpMain"_s);
    ASSERT_TRUE(table);
    // Three of the six rows are checked. Birth date and zip code are never set here, and the name
    // lacks its second half.
    const QList<std::pair<QString, QString>> expected{
        {u"Name"_s, kUnchecked},          {u"Email Address"_s, kChecked},
        {u"Date of Birth"_s, kUnchecked}, {u"Gender"_s, kChecked},
        {u"Location"_s, kUnchecked},      {u"Kolvo Phone Number"_s, kChecked},
    };
    EXPECT_EQ(rowsOf(table, 0), expected);
    screenshot(u"SignUpTableChecks"_s);

    // An editor's change shows when the table appears again.
    tapRow(table, 0, 0);
    ASSERT_EQ(topScreen()->title(), u"ChangeNameController"_s);
    settings.setLastName(u"Lee"_s);
    table->navigationController()->popViewControllerAnimated(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(rowsOf(table, 0).first(), std::make_pair(u"Name"_s, kChecked));
}

TEST_F(SignUpTablesTest, EachRowOpensItsEditorInTheWizard)
{
    offerCountries(u"US,GB"_s);
    // Switched off first, so that the check below proves that opening the table switched it on.
    Settings::sharedInstance().setWizardMode(false);
    auto *table = open<SignUpMainController2>(u"tt://signUpMain"_s);
    ASSERT_TRUE(table);
    EXPECT_TRUE(Settings::sharedInstance().wizardMode());
    // This is the order of the six-row layout, with Gender at row 3 and Location at row 4. With
    // one country these two would change places and the loop would expect the wrong editors.
    const QStringList editors{u"ChangeNameController"_s, u"ChangeEmailController"_s,
                              u"ChangeDateOfBirthController"_s, u"ChangeGenderController"_s,
                              u"ChangeZipcodeController"_s};
    for (int row = 0; row < editors.size(); ++row) {
        tapRow(table, 0, row);
        EXPECT_EQ(topScreen()->title(), editors.at(row)) << row;
        // The table is the root of its own navigation stack, so this uncovers it for the next tap.
        table->navigationController()->popToRootViewControllerAnimated(false);
        QCoreApplication::processEvents();
    }
    tapRow(table, 0, 5);
    EXPECT_TRUE(qobject_cast<ChangeNumberFromCountryController2 *>(topScreen()));
}

TEST_F(SignUpTablesTest, AgreeChecksTheProfileInOrderAndFillsTheDefaults)
{
    struct Case
    {
        const char *name;
        // A field given as {} is a null string. For offered this means no list at all, because
        // offerCountries() then removes the entry.
        QString first, last, email, birthdate, zipcode, offered, chosen;
        QString alertTitle; // empty: accepted
        // What Settings must hold after the button was pressed, whether the profile was accepted
        // or not. QString treats null and empty as equal, so {} accepts either.
        QString storedBirthdate, storedZipcode;
    };
    // The cases follow the order of the checks: name, e-mail, filling the defaults, country. A
    // missing name or e-mail stops before the defaults, so birth date and zip code stay empty.
    // With "US, GB" and nothing chosen the defaults are already in place when the alert comes. The
    // last case shows that entered values, 02/03/1990 and 10115, are not replaced by them.
    const Case cases[] = {
        {"no first name",
         {},
         u"Lee"_s,
         u"a@b.co"_s,
         {},
         {},
         u"US"_s,
         {},
         u"Name Missing"_s,
         {},
         {}},
        {"no last name", u"Ann"_s, {}, u"a@b.co"_s, {}, {}, u"US"_s, {}, u"Name Missing"_s, {}, {}},
        {"no e-mail", u"Ann"_s, u"Lee"_s, {}, {}, {}, u"US"_s, {}, u"Email Missing"_s, {}, {}},
        // The defaults are stored even when the country is still to be chosen.
        {"country missing",
         u"Ann"_s,
         u"Lee"_s,
         u"a@b.co"_s,
         {},
         {},
         u"US, GB"_s,
         {},
         u"Number Country Missing"_s,
         u"01/01/1900"_s,
         u"00000"_s},
        {"one country needs no choice",
         u"Ann"_s,
         u"Lee"_s,
         u"a@b.co"_s,
         {},
         {},
         u"US"_s,
         {},
         {},
         u"01/01/1900"_s,
         u"00000"_s},
        {"no list needs no choice",
         u"Ann"_s,
         u"Lee"_s,
         u"a@b.co"_s,
         {},
         {},
         QString(),
         {},
         {},
         u"01/01/1900"_s,
         u"00000"_s},
        {"chosen country",
         u"Ann"_s,
         u"Lee"_s,
         u"a@b.co"_s,
         u"02/03/1990"_s,
         u"10115"_s,
         u"US,GB"_s,
         u"GB"_s,
         {},
         u"02/03/1990"_s,
         u"10115"_s},
    };
    for (const Case &c : cases) {
        Settings::resetSharedInstanceForTesting();
        // Fetched again in each pass, because the reset above ends the instance that an earlier
        // reference pointed to.
        Settings &settings = Settings::sharedInstance();
        // Every field is written, the empty ones too. A reset does not by itself clear stored
        // values, as the sound tests show by reading theirs back after one, so a field left out
        // could carry over from the case before.
        settings.setFirstName(c.first);
        settings.setLastName(c.last);
        settings.setEmail(c.email);
        settings.setBirthdate(c.birthdate);
        settings.setZipcode(c.zipcode);
        settings.setNumberFromCountry(c.chosen);
        // Cleared so that a true value later can only come from the Agree button.
        settings.setTAndCAccepted(false);
        offerCountries(c.offered);
        auto *table = open<SignUpMainController2>(u"tt://signUpMain"_s);
        ASSERT_TRUE(table) << c.name;
        tapWidget(table->agreeButton());
        if (c.alertTitle.isEmpty()) {
            // An accepted profile closes the table by itself, which is why this branch waits
            // without calling handleBack().
            EXPECT_EQ(AlertView::visibleAlert(), nullptr) << c.name;
            EXPECT_TRUE(settings.tAndCAccepted()) << c.name;
            EXPECT_TRUE(waitUntil([] {
                return !Navigator::sharedInstance().modalViewController();
            })) << c.name;
        } else {
            AlertView *alert = AlertView::visibleAlert();
            ASSERT_TRUE(alert) << c.name;
            EXPECT_EQ(alert->title(), c.alertTitle) << c.name;
            if (c.alertTitle == u"Number Country Missing"_s) {
                // The message is built with the client name from Settings, so the test holds for
                // whatever name is set there.
                EXPECT_EQ(alert->message(),
                          u"Please select the country from where you wish to get a local "_s +
                              settings.clientName() + u" number."_s);
                screenshot(u"SignUpCountryMissingAlert"_s);
            }
            // The alert is closed before the next checks, which then show that pressing OK neither
            // accepts the terms nor closes the table.
            EXPECT_TRUE(alert->pressButtonWithTitle(u"OK"_s)) << c.name;
            EXPECT_FALSE(settings.tAndCAccepted()) << c.name;
            // The table stays for the person to complete it.
            EXPECT_EQ(Navigator::sharedInstance().modalViewController(),
                      table->navigationController())
                << c.name;
            // A refused table stays open, so it is closed by hand to let the next pass start
            // without a modal.
            table->handleBack();
            ASSERT_TRUE(
                waitUntil([] { return !Navigator::sharedInstance().modalViewController(); }));
        }
        EXPECT_EQ(settings.birthdate(), c.storedBirthdate) << c.name;
        EXPECT_EQ(settings.zipcode(), c.storedZipcode) << c.name;
    }
}

TEST_F(SignUpTablesTest, WelcomeLeavesTheTermsAsTheyWereAndCancelsTheNewAccount)
{
    Settings &settings = Settings::sharedInstance();
    // Set to true so that the false expected at the end is the work of the Welcome button.
    settings.setNewAccountRequested(true);
    settings.setTAndCAccepted(false);
    auto *table = open<SignUpMainController2>(u"tt://signUpMain"_s);
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->welcomeButton());
    EXPECT_EQ(table->welcomeButton()->title(), u"Welcome"_s);
    // Runs the button's action directly, without a touch on the screen.
    table->welcomeButton()->trigger();
    ASSERT_TRUE(waitUntil([] { return !Navigator::sharedInstance().modalViewController(); }));
    EXPECT_FALSE(settings.newAccountRequested());
    EXPECT_FALSE(settings.tAndCAccepted());
}

TEST_F(SignUpTablesTest, TermsTextLinksToTheTermsOnTheClientDomain)
{
    auto *table = open<SignUpMainController2>(u"tt://signUpMain"_s);
    ASSERT_TRUE(table);
    StyledTextLabel *label = table->termsLabel();
    // Guards the walk over the nodes, which needs both the label and its text.
    ASSERT_TRUE(label && label->text());
    QStringList links;
    for (const StyledTextNode &node : label->text()->nodes()) {
        if (node.kind == StyledTextNode::Kind::Link)
            links.append(node.URL);
    }
    // Comparing whole lists also proves that the text has exactly one link. The expected address
    // takes its domain from Settings, so it follows a change of that value.
    EXPECT_EQ(links,
              QStringList{u"https://%1/terms"_s.arg(Settings::sharedInstance().clientDomain())});
    EXPECT_TRUE(label->text()->plainText().contains(u"Terms of Use"_s));
    EXPECT_EQ(label->text()->font().pixelSize(), 16);
    EXPECT_EQ(table->agreeButton()->titleForState(ControlState::Normal), u"AGREE AND CONTINUE"_s);
    // Row 1 of section 1 is the second of the two widget rows. Scrolling it to the bottom edge
    // brings the end of the table into the screenshot.
    table->tableView()->scrollToRowAtIndexPath(IndexPath::indexPathForRow(1, 1),
                                               TableView::ScrollPosition::Bottom, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(table->agreeButton()->isVisible());
    EXPECT_TRUE(label->isVisible());
    screenshot(u"SignUpTableTerms"_s);
    QVariantMap state;
    EXPECT_FALSE(table->persistView(state));
}

TEST_F(SignUpTablesTest, EditorAddressesAreHeldWhileEachTableLives)
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    // The tables are made directly, without the navigator, so the counts come from their
    // constructors and destructors alone. The profile table must come after the sign-up table,
    // because the wizard check below reads what the later one left.
    auto signUp = std::make_unique<SignUpMainController2>();
    auto profile = std::make_unique<SignUpSettingsController>();
    auto terms = std::make_unique<ReacceptTandCController>();
    EXPECT_EQ(map.ownerCount(u"tt://changeName"_s), 3);
    EXPECT_EQ(map.ownerCount(u"tt://changeZipcode"_s), 3);
    // Of the three tables only the sign-up table holds this address, so it disappears as soon as
    // that table is destroyed.
    EXPECT_EQ(map.ownerCount(u"tt://changeNumberFromCountry"_s), 1);
    // The profile table ends the wizard that the sign-up table started.
    EXPECT_FALSE(Settings::sharedInstance().wizardMode());
    // Each table gives up just its own hold: changeName goes from 3 owners to 2, then 1, and is
    // unmapped only when the last table goes.
    profile.reset();
    EXPECT_EQ(map.ownerCount(u"tt://changeName"_s), 2);
    signUp.reset();
    EXPECT_EQ(map.ownerCount(u"tt://changeName"_s), 1);
    EXPECT_FALSE(map.isMapped(u"tt://changeNumberFromCountry"_s));
    terms.reset();
    for (const char *pattern : {"tt://changeName", "tt://changeEmail", "tt://changeDateOfBirth",
                                "tt://changeGender", "tt://changeZipcode"})
        EXPECT_FALSE(map.isMapped(QString::fromLatin1(pattern))) << pattern;
}

TEST_F(SignUpTablesTest, ProfileInfoShowsTheStoredValues)
{
    struct Case
    {
        const char *name;
        QString first, last, email, pending;
        QStringList rows;
    };
    // Birth date, gender and zip code are not set in this test, so these rows have no subtitle in
    // any case.
    const QStringList rest{u"Date of Birth"_s, u"Gender"_s, u"Location"_s};
    // A row without a value has no subtitle at all and so reads "Email Address" with no bar after
    // it. A last name alone is not shown, while a first name alone is. A pending e-mail takes the
    // place of the stored one and changes the row's label.
    const Case cases[] = {
        {"full",
         u"Ann"_s,
         u"Lee"_s,
         u"ann@example.com"_s,
         {},
         QStringList{u"Name|Ann Lee"_s, u"Email Address|ann@example.com"_s} + rest},
        // An unset last name reads as empty, never as a placeholder word.
        {"first name only",
         u"Ann"_s,
         QString(),
         {},
         {},
         QStringList{u"Name|Ann"_s, u"Email Address"_s} + rest},
        {"last name only",
         QString(),
         u"Lee"_s,
         {},
         {},
         QStringList{u"Name"_s, u"Email Address"_s} + rest},
        {"blank names",
         u"  "_s,
         u" "_s,
         u"  "_s,
         {},
         QStringList{u"Name"_s, u"Email Address"_s} + rest},
        {"pending e-mail", u"Ann"_s, u"Lee"_s, u"old@example.com"_s, u"new@example.com"_s,
         QStringList{u"Name|Ann Lee"_s, u"Email Address (pending)|new@example.com"_s} + rest},
    };
    for (const Case &c : cases) {
        // Settings are not reset between the cases, so all four fields are written in each pass,
        // null ones included.
        Settings &settings = Settings::sharedInstance();
        settings.setFirstName(c.first);
        settings.setLastName(c.last);
        settings.setEmail(c.email);
        settings.setPendingEmail(c.pending);
        auto *table = open<SignUpSettingsController>(u"tt://signUpSettings"_s);
        ASSERT_TRUE(table) << c.name;
        EXPECT_EQ(table->title(), u"Profile Info"_s);
        EXPECT_EQ(textsOf(table, 0), c.rows) << c.name;
        // Unlike the sign-up table, this one shows no check pictures, whether a value is set or
        // not.
        for (const auto &[text, picture] : rowsOf(table, 0))
            EXPECT_TRUE(picture.isEmpty()) << c.name;
        if (!c.pending.isEmpty())
            screenshot(u"ProfileInfoTable"_s);
        // Takes the table off the stack, so the next pass opens it with its own values.
        table->navigationController()->popViewControllerAnimated(false);
        QCoreApplication::processEvents();
    }
}

TEST_F(SignUpTablesTest, ProfileInfoRowOpensItsEditorOutsideTheWizard)
{
    // Switched on first, so that the false below proves that the profile table ended the wizard.
    Settings::sharedInstance().setWizardMode(true);
    auto *table = open<SignUpSettingsController>(u"tt://signUpSettings"_s);
    ASSERT_TRUE(table);
    EXPECT_FALSE(Settings::sharedInstance().wizardMode());
    // Row 4 is Location. This table keeps Gender before Location however many countries are
    // offered to it in these tests.
    tapRow(table, 0, 4);
    EXPECT_EQ(topScreen()->title(), u"ChangeZipcodeController"_s);
}
