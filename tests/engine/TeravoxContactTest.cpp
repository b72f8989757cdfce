/*
 * Exercises adding and removing the program's own card in the address book, and checks that the
 * user's cards survive. Three pieces of shared state work together: the address book singleton,
 * the file behind it, and the record id kept in the user defaults, which tells the program's card
 * from a look-alike. Tests plant cards and an id, call add or remove, then look at the return
 * value, the remaining cards and the id. Where persistence matters they reset the singleton, so
 * that the next lookup starts from the file.
 */
#include "Classes/engine/TeravoxContact.h"
#include "EngineFixture.h"
#include "platform/foundation/UserDefaults.h"

#include <QFile>

class TeravoxContactTest : public EngineFixture
{
protected:
    // Returns the new card's record id. Without a first name the result is a pure company card.
    // The helper does not call save() itself, so tests that need the card on file beforehand do
    // that.
    static int addOrganization(const QString &organization, const QString &firstName = QString())
    {
        AddressBookPerson person;
        person.organization = organization;
        person.firstName = firstName;
        return AddressBook::sharedInstance().addPerson(person);
    }

    // Makes a card pass as the program's own by storing its id under the key that removal reads.
    static void remember(int recordId)
    {
        UserDefaults::standardUserDefaults().setInteger(TeravoxContact::kRecordIdKey, recordId);
    }

    // Asks the current singleton on each call, so after a reset the answer comes from the reloaded
    // book.
    static bool exists(int recordId)
    {
        return AddressBook::sharedInstance().personWithRecordId(recordId).has_value();
    }
};

TEST_F(TeravoxContactTest, RemovesOnlyTheOldCardThisProgramCreated)
{
    // Two cards with identical content: the remembered id is the sole difference, so matching by
    // organisation alone would fail here.
    const int usersOwn = addOrganization(TeravoxContact::kOldOrganization);
    const int ours = addOrganization(TeravoxContact::kOldOrganization);
    remember(ours);

    EXPECT_TRUE(TeravoxContact::removeOldTeravoxContact());
    EXPECT_FALSE(exists(ours));
    EXPECT_TRUE(exists(usersOwn));
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(TeravoxContact::kRecordIdKey), 0);
    // Written to the file, not just dropped in memory.
    AddressBook::resetSharedInstanceForTesting();
    EXPECT_FALSE(exists(ours));
    EXPECT_TRUE(exists(usersOwn));

    // Nothing remembered: nothing removed.
    EXPECT_FALSE(TeravoxContact::removeOldTeravoxContact());
    EXPECT_TRUE(exists(usersOwn));
}

TEST_F(TeravoxContactTest, KeepsARememberedCardThatTheUserMadeTheirOwn)
{
    // The id and organisation both match, but the first name marks the card as the user's, so it
    // has to stay.
    const int named = addOrganization(TeravoxContact::kOldOrganization, u"Ann"_s);
    remember(named);
    EXPECT_FALSE(TeravoxContact::removeOldTeravoxContact());
    EXPECT_TRUE(exists(named));

    // Here the id matches and the organisation does not, which also has to block the removal.
    const int other = addOrganization(u"Acme"_s);
    remember(other);
    EXPECT_FALSE(TeravoxContact::removeOldTeravoxContact());
    EXPECT_TRUE(exists(other));

    // A card the user deleted is forgotten.
    remember(4242);
    EXPECT_FALSE(TeravoxContact::removeOldTeravoxContact());
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(TeravoxContact::kRecordIdKey), 0);
}

TEST_F(TeravoxContactTest, ADeniedBookIsLeftAlone)
{
    const int ours = addOrganization(TeravoxContact::kOldOrganization);
    ASSERT_TRUE(AddressBook::sharedInstance().save());
    remember(ours);
    const QString path = AddressBook::sharedInstance().filePath();
    // Replaces the saved book behind the singleton's back; the reset below then forces the changed
    // file to be read.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[]");
    file.close();
    AddressBook::resetSharedInstanceForTesting();

    EXPECT_FALSE(TeravoxContact::removeOldTeravoxContact());
    // 0 stands for "no card made"; a real record id is greater than 0.
    EXPECT_EQ(TeravoxContact::addTeravoxContact(), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[]"));
    // Unlike the id of a deleted card, this one must be kept: a book that cannot be used does not
    // prove that the card is gone.
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(TeravoxContact::kRecordIdKey),
              ours);
}

TEST_F(TeravoxContactTest, AddCreatesAVerifiedCardOnceAndReplacesABrokenOne)
{
    const int usersOwn = addOrganization(u"Kolvo"_s);
    const int card = TeravoxContact::addTeravoxContact();
    ASSERT_GT(card, 0);
    const auto person = AddressBook::sharedInstance().personWithRecordId(card);
    ASSERT_TRUE(person);
    EXPECT_TRUE(TeravoxContact::verifyTeravoxContact(*person));
    EXPECT_EQ(person->organization, u"Kolvo"_s);
    EXPECT_EQ(person->phones.value(0).value, TeravoxContact::servicePhoneNumber());
    EXPECT_EQ(person->emails.value(0).value, u"support@kolvo.net"_s);
    EXPECT_EQ(person->urls.value(0).value, u"http://www.kolvo.net"_s);
    // The user's card shares the organisation but has no phone, mail or web address, so the
    // organisation alone must not verify.
    EXPECT_FALSE(TeravoxContact::verifyTeravoxContact(
        *AddressBook::sharedInstance().personWithRecordId(usersOwn)));

    // A card that still verifies is reused, so a repeated call gives the same id instead of a
    // duplicate.
    EXPECT_EQ(TeravoxContact::addTeravoxContact(), card);

    // Editing a copy keeps the record id, so the remembered card itself loses its phone and no
    // longer verifies.
    AddressBookPerson broken = *person;
    broken.phones.clear();
    ASSERT_TRUE(AddressBook::sharedInstance().editPerson(broken));
    const int replacement = TeravoxContact::addTeravoxContact();
    EXPECT_NE(replacement, card);
    EXPECT_FALSE(exists(card));
    // The user's own card of the same organisation stays.
    EXPECT_TRUE(exists(usersOwn));
}

TEST_F(TeravoxContactTest, RemoveTakesAwayTheCardThatAddMade)
{
    // The user's own cards that merely share the name: a company card and a person.
    const int sameOrganization = addOrganization(u"Kolvo"_s);
    const int namedPerson = addOrganization(u"Kolvo"_s, u"Kolvo"_s);
    ASSERT_TRUE(AddressBook::sharedInstance().save());

    const int card = TeravoxContact::addTeravoxContact();
    ASSERT_GT(card, 0);
    ASSERT_TRUE(exists(card));

    // No remember() in this test: the id that removal relies on has to be stored by
    // addTeravoxContact().
    EXPECT_TRUE(TeravoxContact::removeOldTeravoxContact());
    EXPECT_FALSE(exists(card));
    EXPECT_TRUE(exists(sameOrganization));
    EXPECT_TRUE(exists(namedPerson));
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(TeravoxContact::kRecordIdKey), 0);

    // The file says the same, and a second launch removes nothing more.
    AddressBook::resetSharedInstanceForTesting();
    EXPECT_FALSE(exists(card));
    EXPECT_TRUE(exists(sameOrganization));
    EXPECT_TRUE(exists(namedPerson));
    EXPECT_FALSE(TeravoxContact::removeOldTeravoxContact());
    // The exact count also catches a stray card that no id here points to; it relies on the book
    // being empty when the test starts.
    EXPECT_EQ(AddressBook::sharedInstance().allPeople().size(), 2);
}

TEST_F(TeravoxContactTest, RemoveKeepsTheCardAddMadeOnceTheUserNamedIt)
{
    const int card = TeravoxContact::addTeravoxContact();
    ASSERT_GT(card, 0);
    AddressBookPerson edited = *AddressBook::sharedInstance().personWithRecordId(card);
    // A last name alone is enough to make the card the user's, even though add created it and its
    // id is remembered.
    edited.lastName = u"Support"_s;
    ASSERT_TRUE(AddressBook::sharedInstance().editPerson(edited));

    EXPECT_FALSE(TeravoxContact::removeOldTeravoxContact());
    EXPECT_TRUE(exists(card));
}
