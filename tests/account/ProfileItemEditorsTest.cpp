// The name, e-mail and gender editors, typed into and tapped as a person does.
#include "ProfileFixture.h"

#include "Classes/compose/pickers/CustomPickerTableItem.h"
#include "tests/ui/TableTestSupport.h"

namespace {

// One rejected attempt at saving a name: what is typed into the two fields and the alert it must
// bring up.
struct BadName
{
    // Labels the case in failure output and also picks the one whose alert is saved as a picture.
    const char *name;
    QString first;
    QString last;
    QString message;
};

// One rejected attempt at saving an address, including where the keyboard must be once the alert
// is closed.
struct BadEmail
{
    const char *name;
    QString email;
    QString confirmation;
    QString message;
    // True when the confirmation is the field to correct, false when it is the address itself.
    bool keyboardInConfirmation;
};

} // namespace

class ProfileItemEditorsTest : public ProfileFixture
{
protected:
    // Clears a field and types into it, after a click that gives it the keyboard.
    static void retype(const std::shared_ptr<TableTextFieldItem> &item, const QString &text)
    {
        // The click has to come first: the keys below go to whatever holds the window's focus, not
        // to the item passed in.
        click(item->textField());
        item->textField()->selectAll();
        // Deletes the whole selection, so an empty text leaves the field empty instead of keeping
        // the old value.
        pressKey(Qt::Key_Backspace);
        if (!text.isEmpty())
            typeKeys(text);
    }
};

TEST_F(ProfileItemEditorsTest, TheWizardNameIsTypedAndReturnOpensTheEmailEditor)
{
    Settings &settings = Settings::sharedInstance();
    // Set before the editor opens, because its button, footer and back title depend on it.
    settings.setWizardMode(true);
    auto *editor = openEditor<ChangeNameController>(u"tt://changeName"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), u"Name"_s);
    // In the wizard there is no button; the footer says why the name is asked for.
    EXPECT_EQ(editor->saveButton(), nullptr);
    ASSERT_NE(editor->footerLabel(), nullptr);
    EXPECT_TRUE(editor->footerLabel()->text().contains(u"Kolvo"_s));
    EXPECT_EQ(editor->navigationItem()->leftBarButtonItem()->title(), u"Sign Up"_s);
    EXPECT_EQ(editor->firstNameItem()->placeholder(), u"Enter First Name"_s);
    EXPECT_EQ(editor->lastNameItem()->placeholder(), u"Enter Last Name"_s);
    // The first field already has the keyboard, which is why the typing below needs no click.
    EXPECT_TRUE(editor->firstNameItem()->isFirstResponder());
    saveWindow(u"profile-name-wizard"_s);

    typeKeys(u"Ann"_s);
    // Return in the first field only moves the keyboard on; in the last field it saves and opens
    // the next step.
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(editor->lastNameItem()->isFirstResponder());
    typeKeys(u"Lee"_s);
    pressKey(Qt::Key_Return);
    settle();

    EXPECT_EQ(settings.firstName(), u"Ann"_s);
    EXPECT_EQ(settings.lastName(), u"Lee"_s);
    // A save in the wizard without an account is recorded as Registration; with an account,
    // outside the wizard, the next test expects Profile Update.
    EXPECT_EQ(events->events(), QStringList{u"Registration|Updated=Name"_s});
    // No account: nothing to upload.
    EXPECT_EQ(queuedUploads(), 0);
    EXPECT_NE(topAs<ChangeEmailController>(), nullptr);
}

TEST_F(ProfileItemEditorsTest, ABadNameShowsItsAlertAndKeepsTheStoredName)
{
    // Three spaces are not an empty field, so the last case gets past the check for missing names
    // and is stopped by the one for blanks.
    const BadName cases[] = {
        {"first name missing", QString(), u"Lee"_s, u"Both name fields are required."_s},
        {"last name missing", u"Ann"_s, QString(), u"Both name fields are required."_s},
        {"first name of blanks", u"   "_s, u"Lee"_s, u"Name cannot be blank."_s},
    };
    Settings &settings = Settings::sharedInstance();
    // A known stored name lets each case prove that a rejected save left Settings alone.
    settings.setFirstName(u"Old"_s);
    settings.setLastName(u"Name"_s);
    // Made before opening, since it decides the back title here and the upload at the end.
    makeAccount();
    auto *editor = openEditor<ChangeNameController>(u"tt://changeName"_s);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->saveButton(), nullptr);
    EXPECT_EQ(editor->firstNameItem()->text(), u"Old"_s);
    EXPECT_EQ(editor->navigationItem()->leftBarButtonItem()->title(), u"Profile Info"_s);
    // One editor serves every case, so each alert must be closed and the editor still on top
    // before the next turn.
    for (const BadName &c : cases) {
        SCOPED_TRACE(c.name);
        retype(editor->firstNameItem(), c.first);
        retype(editor->lastNameItem(), c.last);
        click(editor->saveButton());
        AlertView *shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->title(), u"Oops"_s);
        EXPECT_EQ(shown->message(), c.message);
        if (QString(c.name) == u"first name of blanks"_s)
            saveWindow(u"profile-name-alert"_s);
        ASSERT_TRUE(shown->pressButtonWithTitle(u"OK"_s));
        settle();
        EXPECT_EQ(settings.firstName(), u"Old"_s);
        EXPECT_EQ(settings.lastName(), u"Name"_s);
        EXPECT_EQ(top(), editor);
    }
    // Counted after the loop, so the single upload below belongs to the accepted save.
    EXPECT_EQ(queuedUploads(), 0);
    EXPECT_TRUE(events->events().isEmpty());

    // A last name of blanks passes, kept as typed; with an account the upload is queued and the
    // editor goes back to the table.
    retype(editor->firstNameItem(), u"Ann"_s);
    retype(editor->lastNameItem(), u"  "_s);
    saveWindow(u"profile-name-profile"_s);
    click(editor->saveButton());
    settle();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(settings.firstName(), u"Ann"_s);
    EXPECT_EQ(settings.lastName(), u"  "_s);
    EXPECT_EQ(queuedUploads(), 1);
    EXPECT_EQ(events->events(), QStringList{u"Profile Update|Updated=Name"_s});
    EXPECT_NE(topAs<ProfileTableStandIn>(), nullptr);
}

TEST_F(ProfileItemEditorsTest, ABadEmailShowsItsAlertAndTheKeyboardGoesToTheFieldToCorrect)
{
    // The keyboard goes to the first field that needs work. With both empty that is the address;
    // with an address but no confirmation, or a different one, it is the confirmation. Two equal
    // but malformed texts send it back to the address.
    const BadEmail cases[] = {
        {"both empty", QString(), QString(), u"Both email fields are required."_s, false},
        {"confirmation empty", u"ann@example.com"_s, QString(),
         u"Both email fields are required."_s, true},
        {"letter case differs", u"ann@example.com"_s, u"Ann@example.com"_s,
         u"Email addresses must match."_s, true},
        {"not an address", u"ann.example.com"_s, u"ann.example.com"_s, u"Invalid email address."_s,
         false},
    };
    Settings &settings = Settings::sharedInstance();
    settings.setEmail(u"old@example.com"_s);
    auto *editor = openEditor<ChangeEmailController>(u"tt://changeEmail"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->emailItem()->text(), u"old@example.com"_s);
    // Both fields start with the stored address, so each case has to retype the two of them.
    EXPECT_EQ(editor->confirmationItem()->text(), u"old@example.com"_s);
    EXPECT_TRUE(editor->emailItem()->isFirstResponder());
    saveWindow(u"profile-email"_s);
    for (const BadEmail &c : cases) {
        SCOPED_TRACE(c.name);
        retype(editor->emailItem(), c.email);
        retype(editor->confirmationItem(), c.confirmation);
        click(editor->saveButton());
        AlertView *shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->message(), c.message);
        ASSERT_TRUE(shown->pressButtonWithTitle(u"OK"_s));
        settle();
        EXPECT_EQ(editor->confirmationItem()->isFirstResponder(), c.keyboardInConfirmation);
        // The opposite of the check above, so exactly one of the two fields may hold the keyboard.
        EXPECT_EQ(editor->emailItem()->isFirstResponder(), !c.keyboardInConfirmation);
        EXPECT_EQ(settings.email(), u"old@example.com"_s);
        // A rejected address must not be left waiting as pending either.
        EXPECT_TRUE(settings.pendingEmail().isEmpty());
    }
    EXPECT_TRUE(events->events().isEmpty());
}

TEST_F(ProfileItemEditorsTest, WithAnAccountTheAddressWaitsAsPendingAndIsUploaded)
{
    Settings &settings = Settings::sharedInstance();
    settings.setEmail(u"old@example.com"_s);
    makeAccount();
    auto *editor = openEditor<ChangeEmailController>(u"tt://changeEmail"_s);
    ASSERT_NE(editor, nullptr);
    retype(editor->emailItem(), u"new@example.com"_s);
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(editor->confirmationItem()->isFirstResponder());
    // Return only moved the keyboard here; the field still holds the old address and has to be
    // cleared before typing.
    retype(editor->confirmationItem(), u"new@example.com"_s);
    pressKey(Qt::Key_Return);
    settle();
    // With an account the new address is kept apart as pending, and the confirmed one stays in
    // place.
    EXPECT_EQ(settings.pendingEmail(), u"new@example.com"_s);
    EXPECT_EQ(settings.email(), u"old@example.com"_s);
    // The fixture holds the network queue, so the upload stays in it and can be counted.
    EXPECT_EQ(queuedUploads(), 1);
    EXPECT_EQ(events->events(), QStringList{u"Profile Update|Updated=Email"_s});
    EXPECT_NE(topAs<ProfileTableStandIn>(), nullptr);

    // Until the service confirms it, the editor shows the confirmed address.
    auto *again = showEditor<ChangeEmailController>(u"tt://changeEmail"_s);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->emailItem()->text(), u"old@example.com"_s);
}

TEST_F(ProfileItemEditorsTest, WithoutAnAccountTheWizardStoresTheEmailAndOpensTheBirthDate)
{
    Settings &settings = Settings::sharedInstance();
    settings.setWizardMode(true);
    auto *editor = openEditor<ChangeEmailController>(u"tt://changeEmail"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->saveButton(), nullptr);
    // Nothing was stored, so both fields are empty and the keys can be typed straight in, with
    // Return moving between them.
    typeKeys(u"ann@example.com"_s);
    pressKey(Qt::Key_Return);
    typeKeys(u"ann@example.com"_s);
    pressKey(Qt::Key_Return);
    settle();
    EXPECT_EQ(settings.email(), u"ann@example.com"_s);
    // Without an account there is no pending stage: the address goes straight into the confirmed
    // setting.
    EXPECT_TRUE(settings.pendingEmail().isEmpty());
    EXPECT_EQ(queuedUploads(), 0);
    EXPECT_EQ(events->events(), QStringList{u"Registration|Updated=Email"_s});
    EXPECT_NE(topAs<ChangeDateOfBirthController>(), nullptr);
}

TEST_F(ProfileItemEditorsTest, GenderTapsStoreAtOnceAndSavingWithoutAMarkStoresU)
{
    Settings &settings = Settings::sharedInstance();
    // The stored value must be empty at the start, or the "U" below would not show that opening
    // the editor wrote it.
    ASSERT_TRUE(settings.gender().isEmpty());
    makeAccount();
    auto *editor = openEditor<ChangeGenderController>(u"tt://changeGender"_s);
    ASSERT_NE(editor, nullptr);
    // Opening with nothing stored stores "U".
    EXPECT_EQ(settings.gender(), u"U"_s);
    // Storing "U" does not count as a choice: neither option is marked.
    EXPECT_FALSE(editor->genderChoiceMade());
    EXPECT_EQ(editor->saveButton()->titleForState(ControlState::Normal), u"Save Gender"_s);

    // Row 1 of section 0 is the female option and row 0 the male one.
    touch::tapRow(editor->tableView(), IndexPath::indexPathForRow(1, 0));
    settle();
    EXPECT_EQ(settings.gender(), u"F"_s);
    EXPECT_TRUE(editor->femaleItem()->isTicked());
    // The two marks exclude each other, so choosing one option has to clear the other.
    EXPECT_FALSE(editor->maleItem()->isTicked());
    saveWindow(u"profile-gender"_s);

    touch::tapRow(editor->tableView(), IndexPath::indexPathForRow(0, 0));
    settle();
    EXPECT_EQ(settings.gender(), u"M"_s);
    EXPECT_FALSE(editor->femaleItem()->isTicked());

    // Tapping the marked option unmarks it; the stored value waits for the save.
    touch::tapRow(editor->tableView(), IndexPath::indexPathForRow(0, 0));
    settle();
    EXPECT_FALSE(editor->genderChoiceMade());
    EXPECT_EQ(settings.gender(), u"M"_s);
    // Saving with no mark replaces the "M" left over from the earlier tap.
    click(editor->saveButton());
    settle();
    EXPECT_EQ(settings.gender(), u"U"_s);
    // Three taps and one save give one upload and one event: the taps write to Settings, and the
    // save alone queues and records.
    EXPECT_EQ(queuedUploads(), 1);
    EXPECT_EQ(events->events(), QStringList{u"Profile Update|Updated=Gender"_s});
    EXPECT_NE(topAs<ProfileTableStandIn>(), nullptr);
}

TEST_F(ProfileItemEditorsTest, InTheWizardGenderNextOpensTheLocationEditor)
{
    Settings &settings = Settings::sharedInstance();
    settings.setWizardMode(true);
    // A value stored beforehand opens with its option marked, so the button can be pressed without
    // a tap on a row.
    settings.setGender(u"F"_s);
    auto *editor = openEditor<ChangeGenderController>(u"tt://changeGender"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->femaleItem()->isTicked());
    // The same button reads "Save Gender" outside the wizard; here it leads on to the next editor.
    EXPECT_EQ(editor->saveButton()->titleForState(ControlState::Normal), u"Next"_s);
    click(editor->saveButton());
    settle();
    EXPECT_EQ(settings.gender(), u"F"_s);
    EXPECT_NE(topAs<ChangeZipcodeController>(), nullptr);
}

TEST_F(ProfileItemEditorsTest, TheBackButtonEndsTheWizardWithoutAnAccountAndGoesBackOneWithOne)
{
    Settings &settings = Settings::sharedInstance();
    settings.setWizardMode(true);
    // The table is opened once and the editors are shown over it, giving the stack table, name,
    // e-mail.
    openTable();
    showEditor<ChangeNameController>(u"tt://changeName"_s);
    auto *email = showEditor<ChangeEmailController>(u"tt://changeEmail"_s);
    ASSERT_NE(email, nullptr);
    email->navigationItem()->leftBarButtonItem()->trigger();
    settle();
    EXPECT_FALSE(settings.wizardMode());
    // Back skips the name editor below and lands on the table, which tells ending the wizard from
    // going back one screen.
    EXPECT_NE(topAs<ProfileTableStandIn>(), nullptr);

    // The wizard is off by now and an account exists, so the second half meets the other kind of
    // back button.
    makeAccount();
    showEditor<ChangeNameController>(u"tt://changeName"_s);
    auto *gender = showEditor<ChangeGenderController>(u"tt://changeGender"_s);
    ASSERT_NE(gender, nullptr);
    EXPECT_EQ(gender->navigationItem()->leftBarButtonItem()->title(), u"Profile Info"_s);
    gender->navigationItem()->leftBarButtonItem()->trigger();
    settle();
    // The stack was table, name, gender; one step back leaves the name editor on top.
    EXPECT_NE(topAs<ChangeNameController>(), nullptr);
}

TEST_F(ProfileItemEditorsTest, TurningTheDeviceKeepsWhatWasTypedAndLaysTheScreenOutAgain)
{
    // Differs from the typed text, so a turn that reloaded the field from Settings would be
    // noticed.
    Settings::sharedInstance().setFirstName(u"Stored"_s);
    auto *name = openEditor<ChangeNameController>(u"tt://changeName"_s);
    ASSERT_NE(name, nullptr);
    retype(name->firstNameItem(), u"Typed"_s);
    Device::current().setOrientation(Device::Orientation::LandscapeLeft);
    // The orientation is set on the device first, then the controller is told directly, with a
    // duration of 0 so that no animation has to be waited for.
    name->willAnimateRotationToInterfaceOrientation(Device::Orientation::LandscapeLeft, 0);
    settle();
    EXPECT_EQ(name->firstNameItem()->text(), u"Typed"_s);
    // QRect::right() is one less than the true edge, hence the + 1. The button must end 10 pixels
    // before the table's right edge: in a table 480 wide, right() is 469 and both sides give 470.
    EXPECT_EQ(name->saveButton()->geometry().right() + 1, name->tableView()->width() - 10);

    // Opened while the device is still turned, so the picker is first measured in landscape.
    auto *location = showEditor<ChangeZipcodeController>(u"tt://changeZipcode"_s);
    ASSERT_NE(location, nullptr);
    location->willAnimateRotationToInterfaceOrientation(Device::Orientation::LandscapeLeft, 0);
    settle();
    EXPECT_EQ(location->pickerView()->height(), 162);
    Device::current().setOrientation(Device::Orientation::Portrait);
    location->willAnimateRotationToInterfaceOrientation(Device::Orientation::Portrait, 0);
    settle();
    // The picker is 162 high in landscape and must grow back to 216 in portrait, so the layout has
    // to work in both directions.
    EXPECT_EQ(location->pickerView()->height(), 216);
}
