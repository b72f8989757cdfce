/*
 * Tests the people list and the number picker against the shared address book. People are added
 * and saved, then found again through the data source or tapped as rows, while a recording
 * delegate notes what the picker asks and reports. The book and the translation table are reset
 * before each test, so neither people nor translated titles carry over from one test to the next.
 */
#include "TableTestSupport.h"

#include "platform/foundation/Localizer.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/addressbook/PeopleListController.h"
#include "platform/ui/addressbook/PeoplePickerNavigationController.h"

using namespace Qt::StringLiterals;

namespace {

AddressBookPerson person(const QString &first, const QString &last, const QStringList &phones)
{
    AddressBookPerson result;
    result.firstName = first;
    result.lastName = last;
    // The identifier, by which the delegate below looks a number up, is not set here.
    for (const QString &phone : phones)
        result.phones.append({u"mobile"_s, phone});
    return result;
}

// Every call as a short text; continues after a person only when told to.
class RecordingPeopleDelegate : public PeoplePickerNavigationControllerDelegate
{
public:
    bool peoplePickerShouldContinueAfterSelectingPerson(PeoplePickerNavigationController *,
                                                        const AddressBookPerson &person) override
    {
        calls << u"person "_s + person.compositeName();
        return continueAfterPerson;
    }
    bool peoplePickerShouldContinueAfterSelectingPersonProperty(PeoplePickerNavigationController *,
                                                                const AddressBookPerson &person,
                                                                int identifier) override
    {
        // Turns the identifier back into a number the test can read; one that matches no phone
        // adds nothing to `calls`.
        for (const AddressBookStringValue &phone : person.phones) {
            if (phone.identifier == identifier)
                calls << u"phone "_s + phone.value;
        }
        return false;
    }
    void peoplePickerNavigationControllerDidCancel(PeoplePickerNavigationController *) override
    {
        calls << u"cancel"_s;
    }

    bool continueAfterPerson = true;
    QStringList calls;
};

} // namespace

class AddressBookScreensTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        Localizer::setTable({});
        AddressBook::resetSharedInstanceForTesting();
    }
    // The base fixture goes down first, while the shared book is still the one the test's screens
    // were built on.
    void TearDown() override
    {
        UiFixture::TearDown();
        AddressBook::resetSharedInstanceForTesting();
    }

    // Finds the header above the first row whose text is exactly `text`, passing over rows that
    // are not text items. "missing" stands for no such row, so a lost person fails the comparison
    // instead of passing with an empty header.
    static QString sectionOf(PeopleDataSource &source, const QString &text)
    {
        for (int s = 0; s < source.numberOfSectionsInTableView(nullptr); ++s) {
            for (int r = 0; r < source.numberOfRowsInSection(nullptr, s); ++r) {
                const auto *item = dynamic_cast<const TableTextItem *>(
                    source.objectForRowAtIndexPath(nullptr, {s, r}).get());
                if (item && item->text() == text)
                    return source.titleForHeaderInSection(nullptr, s);
            }
        }
        return u"missing"_s;
    }
};

TEST_F(AddressBookScreensTest, PeopleAreListedUnderTheirFirstWholeCharacter)
{
    AddressBook &book = AddressBook::sharedInstance();
    // Four bytes in UTF-8 and a surrogate pair in a QString, so a header made from the first QChar
    // alone would hold half a character.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The letter and its combining mark are two QChars but one character to a reader, so left(2)
    // below is the whole expected header.
    const QString decomposedO = u"O\u0308berg"_s;
    book.addPerson(person(u"alice"_s, u"adams"_s, {u"1"_s}));
    book.addPerson(person(u"Olaf"_s, decomposedO, {u"2"_s}));
    book.addPerson(person(u"Joy"_s, emoji + u"Smile"_s, {u"3"_s}));
    // Without a name the number serves as the row's text and its first digit as the header;
    // without either, the row reads "No Name" under "#".
    book.addPerson(person(QString(), QString(), {u"555-0300"_s}));
    book.addPerson(person(QString(), QString(), {}));
    ASSERT_TRUE(book.save());

    PeopleDataSource source(&book);
    source.reload();
    struct Case
    {
        QString row;
        QString section;
    };
    // Olaf and Joy show that the last name picks the section, as neither is listed under O or J.
    // The lower-case "adams" shows that the header is put in upper case.
    for (const Case &c :
         {Case{u"alice adams"_s, u"A"_s}, Case{u"Olaf "_s + decomposedO, decomposedO.left(2)},
          Case{u"Joy "_s + emoji + u"Smile"_s, emoji}, Case{u"555-0300"_s, u"5"_s},
          Case{u"No Name"_s, u"#"_s}}) {
        SCOPED_TRACE(c.row.toStdString());
        EXPECT_EQ(sectionOf(source, c.row), c.section);
    }

    // Of the five people only "alice adams" contains "ad", so a single section is left and it
    // keeps its header.
    source.search(u"ad"_s);
    EXPECT_EQ(source.numberOfSectionsInTableView(nullptr), 1);
    EXPECT_EQ(sectionOf(source, u"alice adams"_s), u"A"_s);
    source.search(u"zz"_s);
    EXPECT_TRUE(source.isEmpty());
    EXPECT_EQ(source.titleForEmpty(), u"No names found"_s);
}

TEST_F(AddressBookScreensTest, PickerAsksBeforeShowingNumbersAndReportsTheTappedOne)
{
    AddressBook &book = AddressBook::sharedInstance();
    const int bob = book.addPerson(person(u"Bob"_s, u"Baker"_s, {u"555-0200"_s, u"555-0201"_s}));
    ASSERT_TRUE(book.save());
    RecordingPeopleDelegate delegate;
    auto *picker = new PeoplePickerNavigationController;
    picker->setPeoplePickerDelegate(&delegate);
    shownWindow().setRootViewController(picker);
    PeopleListController *list = picker->peopleList();
    EXPECT_NE(qobject_cast<SearchBar *>(list->tableView()->tableHeaderView()), nullptr);

    // A refusal must leave the picker on the list: the delegate has been asked, yet no phones
    // screen exists.
    delegate.continueAfterPerson = false;
    touch::tapRow(list->tableView(), {0, 0});
    EXPECT_EQ(delegate.calls, QStringList{u"person Bob Baker"_s});
    EXPECT_EQ(picker->phonesController(), nullptr);

    delegate.continueAfterPerson = true;
    // The same row again, so this also shows that a refused tap does not block the next one.
    touch::tapRow(list->tableView(), {0, 0});
    PersonPhonesController *phones = picker->phonesController();
    ASSERT_NE(phones, nullptr);
    EXPECT_EQ(phones->recordId(), bob);
    // Row 1 is Bob's second number, which tells the tapped number from merely the first.
    touch::tapRow(phones->tableView(), {0, 1});
    EXPECT_EQ(delegate.calls.last(), u"phone 555-0201"_s);

    // An identifier the person does not have is not reported.
    const int calls = int(delegate.calls.size());
    picker->selectPhone(bob, 4242);
    EXPECT_EQ(delegate.calls.size(), calls);
}

TEST_F(AddressBookScreensTest, ListFollowsTheBook)
{
    AddressBook &book = AddressBook::sharedInstance();
    auto *picker = new PeoplePickerNavigationController;
    shownWindow().setRootViewController(picker);
    PeopleListController *list = picker->peopleList();
    // The list is built on an empty book, so the row counted at the end can only come from the
    // later change.
    EXPECT_TRUE(list->peopleDataSource()->isEmpty());
    book.addPerson(person(u"Cleo"_s, u"Cole"_s, {u"7"_s}));
    ASSERT_TRUE(book.save());
    // Nothing here asks the list to reload; the event loop is turned so that work queued by the
    // change can reach the table.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
}
