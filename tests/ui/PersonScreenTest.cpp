/*
 * Drives the person screens by clicks and key presses and checks the card, the form, the delegate
 * calls and the address book's file. A test puts a screen on a navigation stack in the shown
 * window, enters editing by a bar button or the add button, types into the rows and ends with Save
 * or Cancel. The address book is one shared instance, so it is reset around each test, and a reset
 * within a test stands for a restart: what is read afterwards comes from the file.
 */
#include "UiFixture.h"

#include "platform/foundation/Localizer.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/addressbook/PersonViewController.h"
#include "platform/ui/addressbook/UnknownPersonViewController.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/text/TextField.h"
#include "tests/support/BarButtonPress.h"
#include "tests/support/Screenshots.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Keeps the optionals as they come, so an empty list means the delegate was not called, which
// differs from a call without a person.
class RecordingResolveDelegate : public UnknownPersonViewControllerDelegate
{
public:
    void unknownPersonViewControllerDidResolveToPerson(
        UnknownPersonViewController *, const std::optional<AddressBookPerson> &person) override
    {
        resolved << person;
    }
    QList<std::optional<AddressBookPerson>> resolved;
};

// Collects the saved people, so a test can check both how often the delegate was called and what
// it got.
class RecordingSaveDelegate : public PersonViewControllerDelegate
{
public:
    void personViewControllerDidSavePerson(PersonViewController *,
                                           const AddressBookPerson &person) override
    {
        saved << person;
    }
    QList<AddressBookPerson> saved;
};

// A click into the field, then the text typed key by key.
void typeIntoField(TextField *field, const QString &text)
{
    // The click gives the field the focus before the keys are sent.
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, text);
}

// A click into the field, the whole text deleted with Backspace, then `text` typed.
void retypeField(TextField *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    // The click may put the cursor in the middle of the text, and Backspace deletes only what is
    // before it.
    QTest::keyClick(field, Qt::Key_End);
    // The length is read once, before the text shrinks: "Baker" gives five presses. With an empty
    // `text` the field simply ends up cleared.
    for (qsizetype i = field->text().size(); i > 0; --i)
        QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// A file that can't be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PersonScreenTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The tests find buttons and titles by their English text, so no table of translations may
        // be left loaded.
        Localizer::setTable({});
        // Comes after the base SetUp(), so the book is opened anew inside this test and holds
        // nobody from an earlier one.
        AddressBook::resetSharedInstanceForTesting();
    }
    void TearDown() override
    {
        UiFixture::TearDown();
        AddressBook::resetSharedInstanceForTesting();
    }

    // The screen on a navigation stack of its own in the shown window.
    NavigationController *show(ViewController *screen)
    {
        auto *stack = new NavigationController(screen);
        shownWindow().setRootViewController(stack);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The wait matters for the clicks and focus checks that follow.
        EXPECT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
        return stack;
    }

    // Bob with two numbers and an address, stored and saved.
    static AddressBookPerson storedBob()
    {
        AddressBookPerson bob;
        bob.firstName = u"Bob"_s;
        bob.lastName = u"Baker"_s;
        bob.organization = u"Bakery"_s;
        bob.phones = {{u"mobile"_s, u"555-0200"_s}, {u"work"_s, u"555-0201"_s}};
        bob.emails = {{u"home"_s, u"bob@example.org"_s}};
        AddressBook &book = AddressBook::sharedInstance();
        const int id = book.addPerson(bob);
        EXPECT_TRUE(book.save());
        // Returns the book's copy rather than the local one, since the tests compare its record id
        // and the identifiers of its phone numbers later.
        return *book.personWithRecordId(id);
    }

    static QImage windowShot() { return Application::sharedInstance().window().grab().toImage(); }
};

TEST_F(PersonScreenTest, TheCardShowsThePersonAndEditingChangesTheBook)
{
    const AddressBookPerson bob = storedBob();
    RecordingSaveDelegate delegate;
    auto *screen = new PersonViewController;
    screen->setPersonDelegate(&delegate);
    screen->setDisplayedPerson(bob);
    screen->setAllowsEditing(true);
    NavigationController *stack = show(screen);

    EXPECT_EQ(screen->nameLabel()->text(), u"Bob Baker"_s);
    // A line is label, two spaces and value, with phones before emails. The organization is stored
    // but has no line here.
    EXPECT_EQ(screen->cardLines(), (QStringList{u"mobile  555-0200"_s, u"work  555-0201"_s,
                                                u"home  bob@example.org"_s}));
    EXPECT_EQ(screen->title(), u"Info"_s);
    EXPECT_TRUE(saveScreenshot(windowShot(), u"Person-card"_s));

    ASSERT_TRUE(pressBarButton(*stack->navigationBar(), u"Edit"_s));
    ASSERT_TRUE(screen->isEditing());
    EXPECT_EQ(screen->title(), u"Edit Contact"_s);
    // Card and form take turns: the name label hides while the name fields show.
    EXPECT_FALSE(screen->nameLabel()->isVisible());
    ASSERT_TRUE(screen->firstNameField()->isVisible());
    EXPECT_EQ(screen->firstNameField()->text(), u"Bob"_s);
    // The values and one empty row for a new one.
    ASSERT_EQ(screen->phoneRows().size(), 3);
    ASSERT_EQ(screen->emailRows().size(), 2);
    // Rows keep the order of the stored values, so row 1 is the work number and row 2 the blank
    // one.
    EXPECT_EQ(screen->phoneRows()[1].label->text(), u"work"_s);
    EXPECT_TRUE(screen->phoneRows()[2].value->text().isEmpty());
    EXPECT_TRUE(saveScreenshot(windowShot(), u"Person-edit"_s));

    retypeField(screen->lastNameField(), u"Brown"_s);
    // The first number goes, the second gets another label, a new one and an address come.
    retypeField(screen->phoneRows()[0].value, QString());
    // Only the label changes here; the value stays 555-0201, which lets the test follow this
    // number by its identifier.
    retypeField(screen->phoneRows()[1].label, u"office"_s);
    typeIntoField(screen->phoneRows()[2].value, u"555-0299"_s);
    typeIntoField(screen->emailRows()[1].value, u"bob@work.example"_s);
    ASSERT_TRUE(pressBarButton(*stack->navigationBar(), u"Save"_s));

    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(screen->nameLabel()->text(), u"Bob Brown"_s);
    // The cleared row is dropped, so the office number moves up to first place. No label was typed
    // for the two new values: the phone got "mobile" and the email "home".
    EXPECT_EQ(screen->cardLines(),
              (QStringList{u"office  555-0201"_s, u"mobile  555-0299"_s, u"home  bob@example.org"_s,
                           u"home  bob@work.example"_s}));
    ASSERT_EQ(delegate.saved.size(), 1);

    // What a later start of the program reads from the book's file.
    AddressBook::resetSharedInstanceForTesting();
    // Found under the old record id, so saving changed the existing record and didn't add a second
    // one.
    const auto reread = AddressBook::sharedInstance().personWithRecordId(bob.recordId);
    ASSERT_TRUE(reread.has_value());
    // The delegate was handed the person just as the file holds it, identifiers included.
    EXPECT_EQ(*reread, delegate.saved.first());
    EXPECT_EQ(reread->compositeName(), u"Bob Brown"_s);
    EXPECT_EQ(reread->organization, u"Bakery"_s);
    ASSERT_EQ(reread->phones.size(), 2);
    // The number that stayed keeps its identifier; the new one has its own.
    EXPECT_EQ(reread->phones[0].identifier, bob.phones[1].identifier);
    EXPECT_EQ(reread->phones[0].label, u"office"_s);
    // The new number must not take over the identifier of the deleted one either.
    EXPECT_NE(reread->phones[1].identifier, bob.phones[0].identifier);
    EXPECT_NE(reread->phones[1].identifier, bob.phones[1].identifier);
    EXPECT_EQ(reread->phones[1].value, u"555-0299"_s);
    EXPECT_EQ(reread->emails.size(), 2);
    EXPECT_TRUE(saveScreenshot(windowShot(), u"Person-card-after-save"_s));
}

TEST_F(PersonScreenTest, CancelPutsTheCardBackAndLeavesTheBook)
{
    const AddressBookPerson bob = storedBob();
    // Read before the form opens, so the comparison at the end shows any write that happened in
    // between.
    const QByteArray fileBefore = fileBytes(AddressBook::sharedInstance().filePath());
    auto *screen = new PersonViewController;
    screen->setDisplayedPerson(bob);
    screen->setAllowsEditing(true);
    NavigationController *stack = show(screen);
    EXPECT_TRUE(barButtonTitled(*stack->navigationBar(), u"Edit"_s));

    ASSERT_TRUE(pressBarButton(*stack->navigationBar(), u"Edit"_s));
    retypeField(screen->firstNameField(), u"Robert"_s);
    retypeField(screen->phoneRows()[0].value, QString());
    // The form's state can be read before it is saved; the book doesn't know of it yet.
    EXPECT_EQ(screen->editedPerson().firstName, u"Robert"_s);
    ASSERT_TRUE(pressBarButton(*stack->navigationBar(), u"Cancel"_s));

    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(screen->nameLabel()->text(), u"Bob Baker"_s);
    EXPECT_EQ(screen->cardLines().size(), 3);
    // Compares an optional with a person, so a missing record fails the check as well as a changed
    // one.
    EXPECT_EQ(AddressBook::sharedInstance().personWithRecordId(bob.recordId), bob);
    EXPECT_FALSE(AddressBook::sharedInstance().hasUnsavedChanges());
    EXPECT_EQ(fileBytes(AddressBook::sharedInstance().filePath()), fileBefore);
    EXPECT_TRUE(barButtonTitled(*stack->navigationBar(), u"Edit"_s));

    // Without editing allowed there is no Edit button.
    screen->setAllowsEditing(false);
    // Lets pending events run, so the bar can drop its button before it is searched.
    QCoreApplication::processEvents();
    EXPECT_FALSE(barButtonTitled(*stack->navigationBar(), u"Edit"_s));
}

TEST_F(PersonScreenTest, SaveIsOffWhileTheFormIsEmpty)
{
    AddressBookPerson nobody;
    // No name but one number: that is enough for the form to count as filled, so Save starts
    // enabled.
    nobody.phones = {{u"mobile"_s, u"555-0100"_s}};
    auto *screen = new UnknownPersonViewController;
    screen->setDisplayedPerson(nobody);
    screen->setAllowsAddingToAddressBook(true);
    NavigationController *stack = show(screen);
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->isEditing());
    EXPECT_TRUE(screen->saveItem()->isEnabled());
    retypeField(screen->phoneRows()[0].value, QString());
    EXPECT_FALSE(screen->saveItem()->isEnabled());
    // The item and the button drawn for it in the bar are separate objects, so both are checked.
    EXPECT_FALSE(barButtonTitled(*stack->navigationBar(), u"Save"_s)->isEnabled());
    // Calling save() directly is refused too, so the rule doesn't depend on the button being off.
    EXPECT_FALSE(screen->save());
    // A single letter in one name field is enough to turn Save on again.
    typeIntoField(screen->lastNameField(), u"Z"_s);
    EXPECT_TRUE(screen->saveItem()->isEnabled());
}

TEST_F(PersonScreenTest, AddToContactsStoresThePersonWithTheNameTyped)
{
    RecordingResolveDelegate delegate;
    AddressBookPerson unknown;
    unknown.phones = {{u"mobile"_s, u"+1 555 0100"_s}};
    auto *screen = new UnknownPersonViewController;
    screen->setDelegate(&delegate);
    screen->setDisplayedPerson(unknown);
    NavigationController *stack = show(screen);
    // Adding is off until it is allowed, and switching it on must show the button on a screen that
    // is already visible.
    EXPECT_FALSE(screen->addButton()->isVisible());
    screen->setAllowsAddingToAddressBook(true);
    ASSERT_TRUE(screen->addButton()->isVisible());
    // Stands in for the missing name on the card; the form's name fields don't take it over.
    EXPECT_EQ(screen->nameLabel()->text(), u"No Name"_s);
    EXPECT_EQ(screen->cardLines(), QStringList{u"mobile  +1 555 0100"_s});
    EXPECT_TRUE(saveScreenshot(windowShot(), u"UnknownPerson"_s));

    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->isEditing());
    EXPECT_EQ(screen->title(), u"New Contact"_s);
    // The form starts in the first name with the number filled in.
    EXPECT_TRUE(screen->firstNameField()->hasFocus());
    EXPECT_EQ(screen->phoneRows()[0].value->text(), u"+1 555 0100"_s);
    EXPECT_EQ(screen->phoneRows()[0].label->text(), u"mobile"_s);
    // Typed without a click, so the text arrives only if the form has put the focus here by
    // itself. The Tab after it checks the way to the last name.
    QTest::keyClicks(screen->firstNameField(), u"Anna"_s);
    QTest::keyClick(screen->firstNameField(), Qt::Key_Tab);
    ASSERT_TRUE(screen->lastNameField()->hasFocus());
    QTest::keyClicks(screen->lastNameField(), u"Berg"_s);
    EXPECT_TRUE(saveScreenshot(windowShot(), u"UnknownPerson-form"_s));
    // Opening and filling the form is not yet an answer; the delegate hears of it after Save.
    EXPECT_TRUE(delegate.resolved.isEmpty());
    ASSERT_TRUE(pressBarButton(*stack->navigationBar(), u"Save"_s));

    ASSERT_EQ(delegate.resolved.size(), 1);
    ASSERT_TRUE(delegate.resolved.first().has_value());
    // A copy that outlives the reset of the book below; its record id is the key for looking the
    // person up again.
    const AddressBookPerson stored = *delegate.resolved.first();
    // The person shown had not been stored, so a positive id shows that the book has given it one.
    EXPECT_GT(stored.recordId, 0);
    EXPECT_EQ(stored.compositeName(), u"Anna Berg"_s);
    // The person is in the book now, so there is nothing left to add.
    EXPECT_FALSE(screen->addButton()->isVisible());
    // Stored in the file, not only in memory.
    AddressBook::resetSharedInstanceForTesting();
    const auto again = AddressBook::sharedInstance().personWithRecordId(stored.recordId);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->firstName, u"Anna"_s);
    EXPECT_EQ(again->lastName, u"Berg"_s);
    ASSERT_EQ(again->phones.size(), 1);
    EXPECT_EQ(again->phones.first().value, u"+1 555 0100"_s);
    EXPECT_EQ(again->phones.first().label, u"mobile"_s);
}

TEST_F(PersonScreenTest, CancellingTheNewPersonStoresNothing)
{
    RecordingResolveDelegate delegate;
    AddressBookPerson unknown;
    unknown.phones = {{u"mobile"_s, u"555-0100"_s}};
    auto *screen = new UnknownPersonViewController;
    screen->setDelegate(&delegate);
    screen->setDisplayedPerson(unknown);
    screen->setAllowsAddingToAddressBook(true);
    NavigationController *stack = show(screen);
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    typeIntoField(screen->firstNameField(), u"Anna"_s);
    ASSERT_TRUE(pressBarButton(*stack->navigationBar(), u"Cancel"_s));

    EXPECT_FALSE(screen->isEditing());
    EXPECT_TRUE(screen->addButton()->isVisible());
    EXPECT_EQ(screen->nameLabel()->text(), u"No Name"_s);
    // Cancelling the form doesn't count as resolving to nobody: the delegate isn't called at all.
    EXPECT_TRUE(delegate.resolved.isEmpty());
    EXPECT_TRUE(AddressBook::sharedInstance().allPeople().isEmpty());
    // The book was never saved in this test, so not even an empty file may appear.
    EXPECT_FALSE(QFile::exists(AddressBook::sharedInstance().filePath()));
    // A second try starts from the number alone.
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    // The "Anna" typed before Cancel must not come back with the second form.
    EXPECT_TRUE(screen->firstNameField()->text().isEmpty());
    EXPECT_EQ(screen->phoneRows()[0].value->text(), u"555-0100"_s);
}

TEST_F(PersonScreenTest, ABookThatRefusesKeepsTheFormAndItsFile)
{
    const QString path = tempPath(u"broken.json"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not json");
    // Closing writes the buffered text out, and it has to be on disk before the book below is made
    // on this path.
    file.close();
    AddressBook denied(path);
    RecordingResolveDelegate delegate;
    AddressBookPerson unknown;
    unknown.phones = {{u"mobile"_s, u"555"_s}};
    // The screen works on this book instead of the shared one, so the refusal doesn't touch the
    // shared instance.
    auto *screen = new UnknownPersonViewController(&denied);
    screen->setDelegate(&delegate);
    screen->setDisplayedPerson(unknown);
    screen->setAllowsAddingToAddressBook(true);
    NavigationController *stack = show(screen);
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    typeIntoField(screen->firstNameField(), u"Anna"_s);
    ASSERT_TRUE(pressBarButton(*stack->navigationBar(), u"Save"_s));

    // A failed save has to tell the user, keep the form open with the typed name and leave the
    // delegate uncalled, so that nothing typed is lost.
    ASSERT_TRUE(AlertView::visibleAlert());
    EXPECT_EQ(AlertView::visibleAlert()->title(), u"Not Saved"_s);
    EXPECT_TRUE(screen->isEditing());
    EXPECT_EQ(screen->firstNameField()->text(), u"Anna"_s);
    EXPECT_TRUE(delegate.resolved.isEmpty());
    // The unreadable file keeps its bytes: a refused save must not replace what it couldn't read.
    EXPECT_EQ(fileBytes(path), QByteArray("not json"));
}
