/*
 * Checks the address book through its public calls and through the JSON it writes: identifiers,
 * modification dates, search, sorting, refusal of malformed files, notifications and readers on
 * other threads. The fixture gives each test its own folder and a clock that moves only when told
 * to, so dates can be compared exactly. Changes stay in memory until save() succeeds, which is why
 * persistence is checked by opening a second book on the same path. The helpers build people and
 * reduce lists to their identifiers, so that one expectation covers both membership and order.
 */
#include "platform/services/AddressBook.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TempEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QScopeGuard>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Parts that are left out stay null, which the book and compositeName() keep apart from empty
// text; pass u""_s to get an empty part. The record id is left at its default, since addPerson()
// assigns one.
AddressBookPerson named(const QString &first, const QString &last, const QString &organization = {})
{
    AddressBookPerson person;
    person.firstName = first;
    person.lastName = last;
    person.organization = organization;
    return person;
}

// Leaving the identifier out lets the book assign one when the person is added or edited; giving a
// number claims that identifier, as the duplicate test does with 0.
AddressBookStringValue phone(const QString &label, const QString &value,
                             int identifier = AddressBookStringValue::kNoIdentifier)
{
    return {label, value, identifier};
}

QList<int> identifiers(const QList<AddressBookStringValue> &values)
{
    QList<int> ids;
    for (const auto &value : values)
        ids.append(value.identifier);
    return ids;
}

QList<int> recordIds(const QList<AddressBookPerson> &people)
{
    QList<int> ids;
    for (const auto &person : people)
        ids.append(person.recordId);
    return ids;
}

// A file that cannot be opened gives the same empty array as a file with no bytes.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held, so a loop can reuse one path. The bytes are on disk on return
// because the QFile closes as it goes out of scope. A failed ASSERT_TRUE leaves only this helper:
// the failure is recorded, but the calling test carries on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class AddressBookTest : public TempEnvironment
{
protected:
    // The base goes first, because the book's path is derived from the documents folder. The
    // shared book is dropped last, so that one made for an earlier test's folder is not found by
    // this test.
    void SetUp() override
    {
        TempEnvironment::SetUp();
        m_clock = std::make_shared<ManualClock>();
        Clock::setCurrent(m_clock);
        AddressBook::resetSharedInstanceForTesting();
    }

    void TearDown() override
    {
        // The observers registered under `this` capture local variables of the test body by
        // reference. Those are gone by now, so a notification delivered later must not reach them.
        NotificationCenter::defaultCenter().removeObserver(this);
        Clock::resetCurrent();
        TempEnvironment::TearDown();
    }

    QString bookPath() const { return QDir(documentsPath()).filePath(u"AddressBook.json"_s); }

    // The same object that Clock hands out as the current clock; advancing it here moves the time
    // the book sees.
    std::shared_ptr<ManualClock> m_clock;
};

// A missing file counts as an accessible, empty book, whereas a file that exists with no bytes in
// it is refused (see UnusableFileDeniesTheBookAndIsLeftAlone).
TEST_F(AddressBookTest, SharedBookLivesInTheDocumentsFolderAndStartsEmpty)
{
    AddressBook &book = AddressBook::sharedInstance();
    EXPECT_EQ(book.filePath(), bookPath());
    EXPECT_TRUE(book.isAccessible());
    EXPECT_TRUE(book.allPeople().isEmpty());
    EXPECT_FALSE(book.personWithRecordId(1).has_value());
    EXPECT_FALSE(QFile::exists(bookPath())); // nothing is written before a save
    EXPECT_EQ(book.addPerson(named(u"Ann"_s, u"Lee"_s)), 1);
}

TEST_F(AddressBookTest, EveryFieldSurvivesTheFile)
{
    AddressBookPerson person = named(u"Zoë"_s, u"O'Brien \"Jr\""_s, u""_s);
    person.phones = {phone(u"mobile"_s, u"+1 (555) 222-3333"_s), phone(QString(), u"40404"_s)};
    person.emails = {{u"work"_s, u"zoe@example.com"_s, AddressBookStringValue::kNoIdentifier}};
    person.addresses = {{u"work"_s,
                         QVariantMap{{u"Street"_s, u"1 Main St"_s}, {u"City"_s, u"Springfield"_s}},
                         AddressBookAddressValue::kNoIdentifier},
                        {u"home"_s, QVariantMap(), AddressBookAddressValue::kNoIdentifier}};
    person.urls = {
        {u"homepage"_s, u"https://example.com/a?b=c"_s, AddressBookStringValue::kNoIdentifier}};
    // The length is given because the data contains a zero byte: built from the bare literal, the
    // array would stop there with 8 of its 10 bytes.
    person.imageData = QByteArray("\x89PNG\r\n\x1a\n\x00\xff", 10);

    AddressBook book(bookPath());
    const int id = book.addPerson(person);
    ASSERT_GT(id, 0);
    // The comparison after reopening uses this copy and not `person`, since adding fills in the
    // record id, the value identifiers and the modification date.
    const AddressBookPerson stored = *book.personWithRecordId(id);
    EXPECT_EQ(identifiers(stored.phones), (QList<int>{0, 1}));
    EXPECT_EQ(stored.modificationDate, m_clock->now());
    EXPECT_TRUE(book.hasUnsavedChanges());
    ASSERT_TRUE(book.save());
    EXPECT_FALSE(book.hasUnsavedChanges());

    AddressBook reopened(bookPath());
    ASSERT_TRUE(reopened.isAccessible());
    const std::optional<AddressBookPerson> read = reopened.personWithRecordId(id);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, stored);
    // Null and empty stay apart; so do the label-less phone and the empty address.
    EXPECT_TRUE(read->organization.isEmpty());
    EXPECT_FALSE(read->organization.isNull());
    EXPECT_TRUE(read->phones.at(1).label.isNull());
    // QDateTime equality compares moments in time, so the comparison above would also accept a
    // local time; the UTC form needs its own check.
    EXPECT_EQ(read->modificationDate.timeSpec(), Qt::UTC);
    EXPECT_EQ(read->imageData, person.imageData);
    EXPECT_TRUE(read->hasImageData());

    const QJsonObject root = QJsonDocument::fromJson(readBytes(bookPath())).object();
    // The counter is stored beside the people. With the first person at id 1, the file must say 2.
    EXPECT_EQ(root.value(u"nextRecordId"_s).toInt(), id + 1);
}

// Ids come from a counter that only grows, not from the highest id present. Person 4 is added,
// saved and removed again, leaving only person 1 in the file, yet the reopened book continues with
// 5.
TEST_F(AddressBookTest, RecordIdsAreNeverReused)
{
    AddressBook book(bookPath());
    EXPECT_EQ(book.addPerson(named(u"A"_s, u"One"_s)), 1);
    EXPECT_EQ(book.addPerson(named(u"B"_s, u"Two"_s)), 2);
    AddressBookPerson third = named(u"C"_s, u"Three"_s);
    third.recordId = 1; // ignored: the book assigns ids
    EXPECT_EQ(book.addPerson(third), 3);
    EXPECT_TRUE(book.removePerson(3));
    EXPECT_TRUE(book.removePerson(2));
    EXPECT_FALSE(book.removePerson(2));
    EXPECT_EQ(book.addPerson(named(u"D"_s, u"Four"_s)), 4);
    ASSERT_TRUE(book.save());
    ASSERT_TRUE(book.removePerson(4));
    // This second save matters: it writes the file without person 4 but with the counter already
    // past 4.
    ASSERT_TRUE(book.save());

    AddressBook reopened(bookPath());
    EXPECT_EQ(recordIds(reopened.allPeople()), (QList<int>{1}));
    EXPECT_EQ(reopened.addPerson(named(u"E"_s, u"Five"_s)), 5);
    EXPECT_EQ(reopened.addPerson(named(u"F"_s, u"Six"_s)), 6);
    EXPECT_EQ(recordIds(reopened.allPeople()), (QList<int>{1, 5, 6}));
    EXPECT_FALSE(reopened.editPerson(named(u"G"_s, u"Nobody"_s))); // id 0 is no one
}

TEST_F(AddressBookTest, ValueIdentifiersStayWithTheirValuesAcrossEdits)
{
    AddressBook book(bookPath());
    AddressBookPerson person = named(u"Ann"_s, u"Lee"_s);
    person.phones = {phone(u"mobile"_s, u"111"_s), phone(u"home"_s, u"222"_s),
                     phone(u"work"_s, u"333"_s)};
    const int id = book.addPerson(person);
    AddressBookPerson stored = *book.personWithRecordId(id);
    ASSERT_EQ(identifiers(stored.phones), (QList<int>{0, 1, 2}));

    // Drop "222", change "333", add a new number: the survivors keep theirs.
    stored.phones.removeAt(1);
    // After the removal index 1 is "333", which carries identifier 2. Changing its text must not
    // change that identifier.
    stored.phones[1].value = u"3334"_s;
    stored.phones.append(phone(u"iPhone"_s, u"444"_s));
    ASSERT_TRUE(book.editPerson(stored));
    stored = *book.personWithRecordId(id);
    // "111" keeps 0 and "3334" keeps 2; the new number gets 3, and the freed 1 is not filled
    // again.
    EXPECT_EQ(identifiers(stored.phones), (QList<int>{0, 2, 3}));
    EXPECT_EQ(stored.phones.at(1).value, u"3334"_s);

    // A removed value's identifier is not handed to the value added by the same edit, and a
    // duplicated identifier goes to the first value that claims it.
    stored.phones.removeLast();
    stored.phones.append(phone(u"other"_s, u"555"_s));
    stored.phones.append(phone(u"copy"_s, u"666"_s, 0));
    ASSERT_TRUE(book.editPerson(stored));
    stored = *book.personWithRecordId(id);
    // "444" had 3 and was removed, so "555" gets 4 and not 3. "copy" claims 0, which "111" already
    // holds earlier in the list, so it gets the next one, 5.
    EXPECT_EQ(identifiers(stored.phones), (QList<int>{0, 2, 4, 5}));

    ASSERT_TRUE(book.save());
    EXPECT_EQ(identifiers(AddressBook(bookPath()).personWithRecordId(id)->phones),
              (QList<int>{0, 2, 4, 5}));
}

// An edit's date is the clock's time, or one millisecond after the person's previous date if the
// clock is not past that. Successive edits of one person can therefore be told apart by date
// alone.
TEST_F(AddressBookTest, EveryEditBumpsTheModificationDate)
{
    AddressBook book(bookPath());
    const QDateTime start = m_clock->now();
    const int id = book.addPerson(named(u"Ann"_s, u"Lee"_s));
    const int other = book.addPerson(named(u"Bob"_s, u"Ray"_s));
    EXPECT_EQ(book.personWithRecordId(id)->modificationDate, start);

    m_clock->advance(60.0);
    AddressBookPerson edited = *book.personWithRecordId(id);
    edited.firstName = u"Anne"_s;
    edited.modificationDate = start.addYears(5); // the caller's date is not taken
    ASSERT_TRUE(book.editPerson(edited));
    EXPECT_EQ(book.personWithRecordId(id)->modificationDate, start.addSecs(60));
    EXPECT_EQ(book.personWithRecordId(id)->modificationDate.timeSpec(), Qt::UTC);

    // A clock that stands still or goes back still gives a later date.
    ASSERT_TRUE(book.editPerson(*book.personWithRecordId(id)));
    // The clock still reads start + 60 s, equal to the stored date, so the edit steps to start +
    // 60.001 s.
    EXPECT_EQ(book.personWithRecordId(id)->modificationDate, start.addSecs(60).addMSecs(1));
    // The clock now reads start - 3540 s, far before the stored date, and the next edit must still
    // move forward to start + 60.002 s.
    m_clock->advance(-3600.0);
    ASSERT_TRUE(book.editPerson(*book.personWithRecordId(id)));
    EXPECT_EQ(book.personWithRecordId(id)->modificationDate, start.addSecs(60).addMSecs(2));

    // Other people keep theirs.
    EXPECT_EQ(book.personWithRecordId(other)->modificationDate, start);
}

// A prefix must begin at the start of a word, but that may be a later word of the name, and it may
// run on into the next one: "ann" and "dyke" find Mary Ann van Dyke, "John Sm" finds John Smith,
// "mith" finds no one. Matches come in record id order, and an empty or blank prefix finds no one
// instead of everyone.
TEST_F(AddressBookTest, SearchFindsNamePrefixesIgnoringCase)
{
    AddressBook book(bookPath());
    book.addPerson(named(u"John"_s, u"Smith"_s));                   // 1
    book.addPerson(named(u"Mary Ann"_s, u"van Dyke"_s));            // 2
    book.addPerson(named(QString(), QString(), u"Acme Widgets"_s)); // 3
    book.addPerson(named(u"Émile"_s, u"Zola"_s));                   // 4
    book.addPerson(named(u"Jo"_s, QString()));                      // 5
    book.addPerson(AddressBookPerson());                            // 6, no name at all

    const std::vector<std::pair<QString, QList<int>>> cases = {
        {u"jo"_s, {1, 5}}, {u"JOHN"_s, {1}},    {u"smi"_s, {1}}, {u"John Sm"_s, {1}},
        {u"ann"_s, {2}},   {u"dyke"_s, {2}},    {u"Van"_s, {2}}, {u"Mary Ann"_s, {2}},
        {u"widg"_s, {3}},  {u"acme"_s, {3}},    {u"émi"_s, {4}}, {u"ÉMILE"_s, {4}},
        {u"mith"_s, {}},   {u"Smithers"_s, {}}, {u"x"_s, {}},    {u""_s, {}},
        {u"  "_s, {}},     {QString(), {}},
    };
    for (const auto &[prefix, expected] : cases) {
        SCOPED_TRACE(qPrintable(prefix));
        EXPECT_EQ(recordIds(book.peopleWithNamePrefix(prefix)), expected);
    }
}

TEST_F(AddressBookTest, LastNameSortComparesLastThenFirstNameIgnoringCase)
{
    QList<AddressBookPerson> people = {
        named(u"bob"_s, u"smith"_s),   named(u"Al"_s, u"Smith"_s), named(u"Zed"_s, u"adams"_s),
        named(u"Cy"_s, u"Ödegaard"_s), named(u"Al"_s, u"SMITH"_s), named(u"Amy"_s, u"Baker"_s),
    };
    // Numbers the people by their starting position, so the expected orders below can be read as
    // positions in the list above.
    for (int i = 0; i < people.size(); ++i)
        people[i].recordId = i + 1;
    const QLocale previous;
    // Runs however the test ends, so that a changed default locale does not leak into later tests.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });

    QLocale::setDefault(QLocale(u"en_US"_s));
    QList<AddressBookPerson> sorted = people;
    AddressBookPerson::sortByLastName(sorted);
    // "Al SMITH" ties with "Al Smith" and keeps its place after it; "Ö" sorts as "O".
    EXPECT_EQ(recordIds(sorted), (QList<int>{3, 6, 4, 2, 5, 1}));

    // The order is the current locale's: Swedish puts "Ö" after "Z".
    QLocale::setDefault(QLocale(u"sv_SE"_s));
    // Starts again from the unsorted list; otherwise the order of the tied 2 and 5 would be
    // inherited from the first sort and would not show that this one keeps ties in place.
    sorted = people;
    AddressBookPerson::sortByLastName(sorted);
    EXPECT_EQ(recordIds(sorted), (QList<int>{3, 6, 2, 5, 1, 4}));

    // The last name decides before the first name is looked at: Adams comes before baker although
    // Zed comes after Al.
    EXPECT_LT(AddressBookPerson::compareByLastName(named(u"Zed"_s, u"Adams"_s),
                                                   named(u"Al"_s, u"baker"_s)),
              0);
    EXPECT_GT(
        AddressBookPerson::compareByLastName(named(u"bob"_s, u"Lee"_s), named(u"Al"_s, u"lee"_s)),
        0);
    EXPECT_EQ(
        AddressBookPerson::compareByLastName(named(u"al"_s, u"lee"_s), named(u"AL"_s, u"LEE"_s)),
        0);
}

// The organisation is used only when both names are null or empty. A single name stands without a
// stray space, and when there is nothing to show the result is null, even if the organisation is
// empty but not null.
TEST_F(AddressBookTest, CompositeNameFallsBackToTheOrganisation)
{
    const std::vector<std::tuple<AddressBookPerson, QString>> cases = {
        {named(u"John"_s, u"Smith"_s, u"Acme"_s), u"John Smith"_s},
        {named(u"John"_s, QString(), u"Acme"_s), u"John"_s},
        {named(u""_s, u"Smith"_s), u"Smith"_s},
        {named(QString(), QString(), u"Acme"_s), u"Acme"_s},
        {named(u""_s, u""_s, u"Acme"_s), u"Acme"_s},
        {named(QString(), QString(), u""_s), QString()},
        {AddressBookPerson(), QString()},
    };
    for (const auto &[person, expected] : cases) {
        SCOPED_TRACE(qPrintable(expected));
        EXPECT_EQ(person.compositeName(), expected);
        // QString treats null and empty as equal, so the comparison above cannot tell them apart.
        EXPECT_EQ(person.compositeName().isNull(), expected.isNull());
    }
}

// A file is taken whole or not at all: one malformed person denies the entire book. Every read
// then comes back empty, every change is refused, and save() fails without touching the file, so
// its contents can still be recovered.
TEST_F(AddressBookTest, UnusableFileDeniesTheBookAndIsLeftAlone)
{
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"not JSON", "{\"nextRecordId\": 2, \"people\": ["},
        {"empty", ""},
        {"array", "[]"},
        {"no people", "{\"nextRecordId\": 2}"},
        {"people not a list", "{\"nextRecordId\": 2, \"people\": {}}"},
        {"id not a number", "{\"nextRecordId\": 2, \"people\": [{\"recordId\": \"1\"}]}"},
        {"id zero", "{\"nextRecordId\": 2, \"people\": [{\"recordId\": 0}]}"},
        {"id beyond int", "{\"nextRecordId\": 2, \"people\": [{\"recordId\": 1e300}]}"},
        {"id fractional", "{\"nextRecordId\": 2, \"people\": [{\"recordId\": 1.5}]}"},
        {"duplicate ids",
         "{\"nextRecordId\": 3, \"people\": [{\"recordId\": 1}, {\"recordId\": 1}]}"},
        {"name not text",
         "{\"nextRecordId\": 2, \"people\": [{\"recordId\": 1, \"firstName\": 5}]}"},
        {"phone without identifier", "{\"nextRecordId\": 2, \"people\": [{\"recordId\": 1, "
                                     "\"phones\": [{\"value\": \"1\"}]}]}"},
        {"bad picture",
         "{\"nextRecordId\": 2, \"people\": [{\"recordId\": 1, \"image\": \"@@@\"}]}"},
        {"bad date",
         "{\"nextRecordId\": 2, \"people\": [{\"recordId\": 1, \"modificationDate\": \"x\"}]}"},
    };
    int notifications = 0;
    NotificationCenter::defaultCenter().addObserver(this, AddressBook::kChangedNotification,
                                                    [&](const Notification &) { ++notifications; });

    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeBytes(bookPath(), bytes);
        AddressBook book(bookPath());
        EXPECT_FALSE(book.isAccessible());
        EXPECT_TRUE(book.allPeople().isEmpty());
        EXPECT_FALSE(book.personWithRecordId(1).has_value());
        EXPECT_TRUE(book.peopleWithNamePrefix(u"a"_s).isEmpty());
        // Zero is the failure value of addPerson(); real ids start at 1.
        EXPECT_EQ(book.addPerson(named(u"Ann"_s, u"Lee"_s)), 0);
        AddressBookPerson someone = named(u"Ann"_s, u"Lee"_s);
        someone.recordId = 1;
        EXPECT_FALSE(book.editPerson(someone));
        EXPECT_FALSE(book.removePerson(1));
        EXPECT_FALSE(book.save());
        EXPECT_EQ(readBytes(bookPath()), bytes);
    }
    // Notifications may be delivered through the event loop, so it gets a turn before the count is
    // taken to be final.
    QCoreApplication::processEvents();
    EXPECT_EQ(notifications, 0);
}

// The next id becomes the larger of the stored one and the highest person's id plus one: here 1
// against 7 + 1, giving 8. A next id that is merely too low is mended in this way, while zero or a
// negative one denies the book.
TEST_F(AddressBookTest, StoredNextIdBelowAStoredPersonIsRaised)
{
    writeBytes(bookPath(),
               "{\"nextRecordId\": 1, \"people\": [{\"recordId\": 7, \"lastName\": \"Lee\"}]}");
    AddressBook book(bookPath());
    ASSERT_TRUE(book.isAccessible());
    EXPECT_EQ(book.personWithRecordId(7)->lastName, u"Lee"_s);
    EXPECT_EQ(book.addPerson(named(u"Ann"_s, u"Lee"_s)), 8);
}

TEST_F(AddressBookTest, HostileRecordIdsDenyTheBook)
{
    // Each value as a person's record id and as the stored next id. A record id must leave room
    // for the id after it, so the largest int is refused as a person's id.
    const std::vector<std::pair<const char *, QByteArray>> values = {
        {"largest int", "2147483647"},
        {"beyond int", "2147483648"},
        {"negative", "-5"},
        {"zero", "0"},
        {"text", "\"12\""},
        {"fraction", "12.5"},
        {"huge", "1e300"},
        {"huge negative", "-1e300"},
        {"bool", "true"},
        {"null", "null"},
    };
    for (const auto &[name, value] : values) {
        // The value goes into the JSON unquoted, so "12" is text only because its entry brings its
        // own quotes. The other number in each file is valid, which leaves the tested value as the
        // only reason for a refusal.
        const std::vector<std::pair<const char *, QByteArray>> files = {
            {"person", "{\"nextRecordId\": 2, \"people\": [{\"recordId\": " + value + "}]}"},
            {"next id", "{\"nextRecordId\": " + value + ", \"people\": [{\"recordId\": 1}]}"},
        };
        for (const auto &[where, bytes] : files) {
            // Both sides are wrapped in QByteArray so that the characters are compared and not the
            // pointers.
            if (QByteArray(where) == "next id" && QByteArray(name) == "largest int")
                continue; // one past the largest record id: a full book, below
            SCOPED_TRACE(std::string(where) + ": " + name);
            writeBytes(bookPath(), bytes);
            AddressBook book(bookPath());
            EXPECT_FALSE(book.isAccessible());
            EXPECT_EQ(book.addPerson(named(u"Ann"_s, u"Lee"_s)), 0);
            EXPECT_FALSE(book.save());
            EXPECT_EQ(readBytes(bookPath()), bytes);
        }
    }
}

// The counter stops at 2147483647, which is never given to a person. Both files arrive there: the
// first because 2147483646 + 1 raises the stored 5, the second because it is stored that way.
TEST_F(AddressBookTest, FullBookKeepsItsPeopleButAddsNoOne)
{
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"largest person",
         "{\"nextRecordId\": 5, \"people\": [{\"recordId\": 2147483646, \"lastName\": \"Lee\"}]}"},
        {"largest next id",
         "{\"nextRecordId\": 2147483647, \"people\": [{\"recordId\": 3, \"lastName\": \"Lee\"}]}"},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeBytes(bookPath(), bytes);
        AddressBook book(bookPath());
        ASSERT_TRUE(book.isAccessible());
        ASSERT_EQ(book.allPeople().size(), 1);
        EXPECT_EQ(book.allPeople().first().lastName, u"Lee"_s);
        EXPECT_EQ(book.snapshot()->nextRecordId(), 2147483647);
        EXPECT_EQ(book.addPerson(named(u"Ann"_s, u"Lee"_s)), 0);
        EXPECT_FALSE(book.hasUnsavedChanges());

        // Still a working book: its people can be removed, and it saves.
        ASSERT_TRUE(book.removePerson(book.allPeople().first().recordId));
        ASSERT_TRUE(book.save());
        AddressBook reopened(bookPath());
        EXPECT_TRUE(reopened.isAccessible());
        EXPECT_TRUE(reopened.allPeople().isEmpty());
        // Removing the only person does not make room, because the exhausted counter was saved
        // with the empty list.
        EXPECT_EQ(reopened.addPerson(named(u"Ann"_s, u"Lee"_s)), 0);
    }
}

// The parent of the book's path is an ordinary file, so nothing can be written below it. The book
// still opens, as one without a file does, and only save() fails; the person must then stay in
// memory and still count as unsaved, so that a later save can try again.
TEST_F(AddressBookTest, FailedSaveKeepsTheChangesUnsaved)
{
    writeBytes(tempPath(u"blocker"_s), "a file where a folder should be");
    AddressBook book(QDir(tempPath(u"blocker"_s)).filePath(u"AddressBook.json"_s));
    ASSERT_TRUE(book.isAccessible());
    book.addPerson(named(u"Ann"_s, u"Lee"_s));
    EXPECT_FALSE(book.save());
    EXPECT_TRUE(book.hasUnsavedChanges());
    EXPECT_EQ(book.allPeople().size(), 1);
}

TEST_F(AddressBookTest, SaveNotifiesOnTheMainThread)
{
    AddressBook book(bookPath());
    // Atomic, because an observer called on the wrong thread would touch these from the worker
    // while the main thread reads them.
    std::atomic<int> received{0};
    std::atomic<bool> offMainThread{false};
    NotificationCenter::defaultCenter().addObserver(this, AddressBook::kChangedNotification,
                                                    [&](const Notification &notification) {
                                                        if (!MainThread::isMainThread())
                                                            offMainThread = true;
                                                        if (notification.object == &book)
                                                            ++received;
                                                    });

    book.addPerson(named(u"Ann"_s, u"Lee"_s));
    ASSERT_TRUE(book.save());
    EXPECT_TRUE(waitUntil([&] { return received == 1; }));

    // Nothing has changed since the first save, yet a second notification is expected. The main
    // thread is blocked in join() meanwhile, so save() must not wait for the main thread to
    // deliver it, or both would hang.
    std::thread worker([&] { EXPECT_TRUE(book.save()); });
    worker.join();
    EXPECT_TRUE(waitUntil([&] { return received == 2; }));
    EXPECT_FALSE(offMainThread);
}

// Each edit changes a name and a phone list together, so a reader that saw half an edit would find
// a person whose name and number of phones disagree.
TEST_F(AddressBookTest, ReadersSeeConsistentSnapshotsWhileAWriterEdits)
{
    AddressBook book(bookPath());
    // Invariant of every state the writer produces: a person named "n" holds n phone numbers.
    for (int i = 0; i < 5; ++i)
        book.addPerson(named(u"0"_s, u"Person"_s));

    std::atomic<bool> done{false};
    std::atomic<int> inconsistent{0};
    std::atomic<int> reads{0};
    // Also requires strictly rising record ids and a lookup by id that agrees with the list, so an
    // index out of step with its people would be caught as well.
    const auto consistent = [](const AddressBookSnapshot &snapshot) {
        const QList<AddressBookPerson> &people = snapshot.allPeople();
        for (qsizetype i = 0; i < people.size(); ++i) {
            const AddressBookPerson &person = people.at(i);
            if (person.phones.size() != person.firstName.toInt())
                return false;
            if (i > 0 && people.at(i - 1).recordId >= person.recordId)
                return false;
            const auto again = snapshot.personWithRecordId(person.recordId);
            if (!again || !(*again == person))
                return false;
        }
        return snapshot.isAccessible();
    };

    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                // The whole check runs on one snapshot. Separate calls on the book could each see
                // a different state and report a mismatch that never existed.
                const std::shared_ptr<const AddressBookSnapshot> snapshot = book.snapshot();
                if (!consistent(*snapshot))
                    ++inconsistent;
                // The result is dropped on purpose: the search only has to run while the writer is
                // changing the book.
                book.peopleWithNamePrefix(u"Per"_s);
                ++reads;
            }
        });
    }
    std::thread writer([&] {
        for (int round = 1; round <= 300; ++round) {
            // `person` is a copy, so nothing done to it is visible to the readers until
            // editPerson() puts it in the book in one step.
            for (AddressBookPerson person : book.allPeople()) {
                const int n = round % 7;
                person.firstName = QString::number(n);
                person.phones.clear();
                for (int p = 0; p < n; ++p)
                    person.phones.append(phone(u"mobile"_s, QString::number(p)));
                book.editPerson(person);
            }
            // Every tenth round swaps the person with the lowest id for a new one, so people also
            // come and go while the count stays at five. The newcomer is named "0" and has no
            // phones, which keeps the invariant.
            if (round % 10 == 0) {
                book.removePerson(book.allPeople().first().recordId);
                book.addPerson(named(u"0"_s, u"Person"_s));
                book.save();
            }
        }
    });
    // The readers loop until `done` is set, so the writer has to finish first; joining them before
    // setting it would never return.
    writer.join();
    done = true;
    for (std::thread &reader : readers)
        reader.join();

    EXPECT_EQ(inconsistent, 0);
    // Without at least one read, the zero above would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(book.allPeople().size(), 5);
    // Round 300 is a multiple of ten, so the last save comes after the last edit and the file
    // holds the final state.
    EXPECT_TRUE(consistent(*AddressBook(bookPath()).snapshot()));
    // Gives main-thread work left over from the writer's 30 saves a chance to run while `book`
    // still exists.
    QCoreApplication::processEvents();
}
