/*
 * Drives five profile editors (name, email, birth date, gender and location) in one launched and
 * paired application, and checks each save against the profile the local service stores. Each
 * round opens an editor by address, changes it through keys or taps, waits until the inbox is back
 * and the network queue is empty, then reads the service. The rounds share one application and one
 * settings object, so they depend on their order. At the end the local copies are blanked and
 * fetched again, which proves that the values also travel back from the service.
 */
#include "Classes/account/profile/ChangeDateOfBirthController.h"
#include "Classes/account/profile/ChangeEmailController.h"
#include "Classes/account/profile/ChangeGenderController.h"
#include "Classes/account/profile/ChangeNameController.h"
#include "Classes/account/profile/ChangeZipcodeController.h"
#include "Classes/account/signup/SignUpProfile.h"
#include "Classes/account/signup/SignUpSettingsController.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/shell/sync/UserDataInitializer.h"
#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/PickerWheel.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/styles/StyledButton.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/InputTestSupport.h"
#include "tests/ui/TableTestSupport.h"

#include <gtest/gtest.h>

// A paired device of the real launch edits its profile one editor at a time, each opened by its
// address as the profile table opens it; every save goes to the local service, which then
// answers the profile fetch with the new values.
class ProfileEditorsEndToEndTest : public LocalLaunchFixture
{
protected:
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        markLaunchedBefore();
        addMeAndFriend();
        Settings::sharedInstance().setAway(false);
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"profile-test-device"_s, kMe, kMyToken));
    }

    // The navigator is shared by the whole process and the editor patterns were mapped with this
    // fixture as their target, so they are removed before the fixture goes away. Left in place,
    // they would refer to a destroyed object in the next test.
    void TearDown() override
    {
        Navigator::sharedInstance().urlMap().removeAllURLs(this);
        LocalLaunchFixture::TearDown();
    }

    // The profile table's patterns, mapped by the class names the launch registered.
    void mapAsTheProfileTable()
    {
        SignUpProfile::mapEditors(this, SignUpSettingsController::editorPatterns());
    }

    // Opens an address and waits for the editor's view to show. The checks here are non-fatal
    // because the function returns a value: a wrong or missing screen gives null after the wait
    // runs out, so callers assert on the pointer before using it.
    template <typename Editor> Editor *open(const QString &url)
    {
        auto *editor = qobject_cast<Editor *>(Navigator::sharedInstance().openURL(url));
        EXPECT_NE(editor, nullptr) << url.toStdString();
        EXPECT_TRUE(waitUntil([&] { return editor && editor->isViewVisible(); }));
        return editor;
    }

    // Replaces the text as a user would: with everything selected, one backspace empties the
    // field, so what was there before cannot mix with the typed text. A trailing newline in the
    // text acts as the Return key.
    static void retype(const std::shared_ptr<TableTextFieldItem> &item, const QString &text)
    {
        TextField *field = item->textField();
        field->setFocus();
        field->selectAll();
        input::backspace(field);
        input::type(field, text);
    }

    // The editor saved and went back to the inbox, and its upload has been answered.
    void expectBackAndUploaded()
    {
        // The order matters: the screen change shows that the save was taken, and only then does
        // an empty queue mean that its upload is over. A fatal failure here leaves only this
        // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntil([&] {
            return qobject_cast<HeaderControllerExt *>(
                       Navigator::sharedInstance().topViewController()) != nullptr;
        }));
        ASSERT_TRUE(
            waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }, 20000));
    }

    // Reads the service's own record, not the local settings, so a value that was saved only on
    // the device does not pass.
    QString stored(const QString &name) const { return service.storedProfile(kMe).value(name); }
};

TEST_F(ProfileEditorsEndToEndTest, EachEditorsChangeReachesTheService)
{
    ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    // Has to come before the first openURL, since the editors' addresses are resolved through
    // these patterns.
    mapAsTheProfileTable();
    Settings &settings = Settings::sharedInstance();

    auto *name = open<ChangeNameController>(u"tt://changeName"_s);
    ASSERT_NE(name, nullptr);
    retype(name->firstNameItem(), u"Ann"_s);
    retype(name->lastNameItem(), u"Lee"_s);
    tap(name->saveButton());
    ASSERT_NO_FATAL_FAILURE(expectBackAndUploaded());
    EXPECT_EQ(stored(u"first_name"_s), u"Ann"_s);
    EXPECT_EQ(stored(u"last_name"_s), u"Lee"_s);

    auto *email = open<ChangeEmailController>(u"tt://changeEmail"_s);
    ASSERT_NE(email, nullptr);
    retype(email->emailItem(), u"ann@example.com"_s);
    // The newline in the confirmation submits the form; no save button is tapped in this round.
    retype(email->confirmationItem(), u"ann@example.com\n"_s);
    ASSERT_NO_FATAL_FAILURE(expectBackAndUploaded());
    EXPECT_EQ(stored(u"email_address"_s), u"ann@example.com"_s);
    EXPECT_EQ(settings.email(), u"ann@example.com"_s);

    // Gives the picker a known start, so that one step of the year wheel has a predictable result:
    // 05/17/1990 becomes 05/17/1991, with month and day unchanged.
    settings.setBirthdate(u"05/17/1990"_s);
    auto *birth = open<ChangeDateOfBirthController>(u"tt://changeDateOfBirth"_s);
    ASSERT_NE(birth, nullptr);
    PickerWheel *years = birth->newAccountBirthdatePicker()->pickerView()->wheelForComponent(
        DatePicker::YearComponent);
    years->setFocus();
    input::key(years, Qt::Key_Down);
    // The picker's date is awaited before saving, because the wheel may still be moving when the
    // key call returns.
    ASSERT_TRUE(waitUntil(
        [&] { return birth->newAccountBirthdatePicker()->date().date() == QDate(1991, 5, 17); }));
    tap(birth->saveButton());
    ASSERT_NO_FATAL_FAILURE(expectBackAndUploaded());
    EXPECT_EQ(stored(u"birth_date"_s), u"05/17/1991"_s);

    auto *gender = open<ChangeGenderController>(u"tt://changeGender"_s);
    ASSERT_NE(gender, nullptr);
    // Row 1 of section 0 is the choice that the service stores as "F".
    touch::tapRow(gender->tableView(), IndexPath::indexPathForRow(1, 0));
    tap(gender->saveButton());
    ASSERT_NO_FATAL_FAILURE(expectBackAndUploaded());
    EXPECT_EQ(stored(u"gender"_s), u"F"_s);

    auto *location = open<ChangeZipcodeController>(u"tt://changeZipcode"_s);
    ASSERT_NE(location, nullptr);
    TextField *hidden = location->zipcodeItem()->textField();
    ASSERT_TRUE(waitUntil([&] { return hidden->hasFocus(); }));
    // The first Return settles the country and the second submits the zip code. Typing "u" is
    // enough to pick the country stored as "US", and the wheel must be gone before the digits are
    // typed into the same field.
    input::type(hidden, u"u\n"_s);
    ASSERT_FALSE(location->showCountryWheel());
    input::type(hidden, u"10001\n"_s);
    ASSERT_NO_FATAL_FAILURE(expectBackAndUploaded());
    EXPECT_EQ(stored(u"country"_s), u"US"_s);
    EXPECT_EQ(stored(u"zip_code"_s), u"10001"_s);

    // The profile fetch answers what was uploaded.
    for (const auto setter :
         {&Settings::setFirstName, &Settings::setLastName, &Settings::setGender,
          &Settings::setCountry, &Settings::setZipcode, &Settings::setBirthdate})
        (settings.*setter)(QString());
    // The blanked settings make the comparisons below meaningful: without that they would pass on
    // the values the editors had left behind. The email is not blanked and is not compared again.
    UserDataInitializer::userDataInitializer()->addToQueue();
    // The fetch writes its answers one by one on the network thread: wait until it is over.
    ASSERT_TRUE(waitUntil([&] { return !settings.birthdate().isEmpty(); }, 20000));
    // A filled birth date shows only that the fetch has begun to write; the empty queue shows that
    // the other values are in place too.
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }, 20000));
    EXPECT_EQ(settings.firstName(), u"Ann"_s);
    EXPECT_EQ(settings.lastName(), u"Lee"_s);
    EXPECT_EQ(settings.gender(), u"F"_s);
    EXPECT_EQ(settings.country(), u"US"_s);
    EXPECT_EQ(settings.zipcode(), u"10001"_s);
    EXPECT_EQ(settings.birthdate(), u"05/17/1991"_s);
}
