/*
 * Covers the address book tab of the picker, from saved people to the recipient the composer gets.
 * The people are saved and the tab's tag is stored before the picker opens, so each test starts on
 * the people list. A person with exactly one number is picked by the first tap; with two numbers
 * or none, the tap leads to a screen of numbers instead. A picked number goes out in normalized
 * form on service 0, while the item keeps the number as it was written.
 */
#include "PeopleListTaps.h"
#include "PickerFixture.h"

#include "platform/services/AddressBook.h"
#include "platform/ui/addressbook/PeopleListController.h"
#include "platform/ui/addressbook/PeoplePickerNavigationController.h"

class PickerPeopleTest : public PickerFixture
{
protected:
    // The base SetUp must run first, since the nearby service used right after it belongs to the
    // fixture. The normalizer is what turns "(555) 010-0100" into "15550100100".
    void SetUp() override
    {
        PickerFixture::SetUp();
        nearby->setNormalizer(normalizeTexting);
        AddressBook &book = AddressBook::sharedInstance();
        book.addPerson(person(u"Ann"_s, u"Archer"_s, {u"(555) 010-0100"_s}));
        book.addPerson(person(u"Bob"_s, u"Baker"_s, {u"555-020-0200"_s, u"555-020-0201"_s}));
        book.addPerson(person(QString(), QString(), {u"555-0300"_s}));
        book.addPerson(person(u"Nora"_s, u"Nonumber"_s, {}));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with
        // picker still null.
        ASSERT_TRUE(book.save());
        MultiServiceContactPicker::setLastServiceId(ContactPicker::kAddressBookTag);
        picker = openPicker(false);
    }

    // The numbers share one label, as the tests tell them apart by their digits. An empty list
    // gives a person without numbers.
    static AddressBookPerson person(const QString &first, const QString &last,
                                    const QStringList &phones)
    {
        AddressBookPerson result;
        result.firstName = first;
        result.lastName = last;
        for (const QString &phone : phones)
            result.phones.append({u"mobile"_s, phone});
        return result;
    }

    // The leading :: is needed: inside the class the plain name finds this one-argument method and
    // hides the free function.
    void tapPerson(const QString &text) { ::tapPerson(picker, text); }

    MultiServiceContactPicker *picker = nullptr;
};

TEST_F(PickerPeopleTest, PersonWithOneNumberIsPickedAtOnce)
{
    EXPECT_EQ(picker->selectedViewController(), picker->peoplePicker());
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"PickerTab-Contacts-people"_s);
    tapPerson(u"Ann Archer"_s);
    EXPECT_EQ(composer.calls, QStringList{u"pick Ann Archer dismiss"_s});
    EXPECT_EQ(recipientText(composer.picked.value(0)), u"15550100100@0"_s);
    const auto *item = dynamic_cast<const TableSubtitleItem *>(composer.picked.value(0).get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->subtitle(), u"(555) 010-0100"_s);
    EXPECT_EQ(
        RecipientItem::recipientOfObject(composer.picked.value(0))->compositeNameWithDb(nullptr),
        u"Ann Archer"_s);
}

// The first tap picks nothing and opens the numbers. Row 1 there is "555-020-0201", so the
// recipient must be 15550200201; a pick that took the first number would end in 0200.
TEST_F(PickerPeopleTest, PersonWithTwoNumbersPicksTheTappedNumber)
{
    tapPerson(u"Bob Baker"_s);
    EXPECT_TRUE(composer.calls.isEmpty());
    PersonPhonesController *phones = picker->peoplePicker()->phonesController();
    ASSERT_NE(phones, nullptr);
    EXPECT_EQ(rowTexts(*phones->dataSource()), (QStringList{u"555-020-0200"_s, u"555-020-0201"_s}));
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"PickerTab-Contacts-numbers"_s);
    touch::tapRow(phones->tableView(), {0, 1});
    EXPECT_EQ(composer.calls, QStringList{u"pick Bob Baker dismiss"_s});
    EXPECT_EQ(recipientText(composer.picked.value(0)), u"15550200201@0"_s);
}

TEST_F(PickerPeopleTest, PeopleWithoutNameOrNumbers)
{
    // Without a name the number stands for the person.
    tapPerson(u"555-0300"_s);
    EXPECT_EQ(composer.calls, QStringList{u"pick 555-0300 dismiss"_s});

    // Without numbers nothing can be picked.
    composer.calls.clear();
    // The numbers screen opens as it does for two numbers, but it has no row to tap, so the
    // composer hears nothing.
    tapPerson(u"Nora Nonumber"_s);
    PersonPhonesController *phones = picker->peoplePicker()->phonesController();
    ASSERT_NE(phones, nullptr);
    EXPECT_TRUE(phones->dataSource()->isEmpty());
    EXPECT_TRUE(composer.calls.isEmpty());
}

TEST_F(PickerPeopleTest, CancelClosesThePickerWithoutTellingTheComposer)
{
    // The presenting controller is fetched before Cancel, while the picker is still on show,
    // because the check after closing needs it.
    ViewController *root = picker->presentingViewController();
    ASSERT_NE(root, nullptr);
    picker->peoplePicker()->peopleList()->navigationItem()->rightBarButtonItem()->trigger();
    // Gives a queued dismissal the chance to finish before the modal controller is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_TRUE(composer.calls.isEmpty());
}
