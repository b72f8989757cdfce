/*
 * Keeps one company card in the address book and tracks it by a record id in the user defaults,
 * where 0 stands for no card. Adding checks the tracked card against the current settings and
 * either keeps it or forgets the id and writes a new card, whose id is stored only once the book
 * has saved. Removal starts from the same id and clears it when the card is gone. Writing and
 * checking a card use the same labels and value helpers, so a change to one side needs the same
 * change on the other.
 */
#include "TeravoxContact.h"

#include "Classes/shell/settings/Configuration.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AddressBook.h"

const QString TeravoxContact::kRecordIdKey = QStringLiteral("teravox_contact_record_id");
const QString TeravoxContact::kOldOrganization = QStringLiteral("Teravox");

namespace {

const QString kMobileLabel = QStringLiteral("mobile");
const QString kWorkLabel = QStringLiteral("work");
const QString kHomePageLabel = QStringLiteral("home page");
const QString kLogoResource = QStringLiteral("contact-logo-50x50.png");

int storedRecordId()
{
    return int(UserDefaults::standardUserDefaults().integerForKey(TeravoxContact::kRecordIdKey));
}

// Zero removes the key instead of storing a 0; storedRecordId() then relies on a missing key
// reading as 0.
void setStoredRecordId(int recordId)
{
    if (recordId == 0)
        UserDefaults::standardUserDefaults().removeObjectForKey(TeravoxContact::kRecordIdKey);
    else
        UserDefaults::standardUserDefaults().setInteger(TeravoxContact::kRecordIdKey, recordId);
}

bool hasLabeledValue(const QList<AddressBookStringValue> &values, const QString &label,
                     const QString &value)
{
    for (const AddressBookStringValue &entry : values)
        if (entry.label == label && entry.value == value)
            return true;
    return false;
}

} // namespace

QString TeravoxContact::servicePhoneNumber()
{
    return Configuration::servicePhoneNumber();
}

QString TeravoxContact::emailAddress()
{
    return QStringLiteral("support@%1").arg(Settings::sharedInstance().clientDomain());
}

QString TeravoxContact::homePage()
{
    return QStringLiteral("http://www.%1").arg(Settings::sharedInstance().clientDomain());
}

// Extra phones, e-mails or links do not fail a card, since one matching entry of each kind is
// enough.
bool TeravoxContact::verifyTeravoxContact(const AddressBookPerson &person)
{
    if (person.organization != Settings::sharedInstance().clientName())
        return false;
    bool hasNumber = false;
    // Both numbers are reduced to digits first, so a difference in punctuation alone does not get
    // the card replaced.
    for (const AddressBookStringValue &phone : person.phones)
        hasNumber = hasNumber || (phone.label == kMobileLabel &&
                                  KolvoAdditions::digitsOnly(phone.value) ==
                                      KolvoAdditions::digitsOnly(servicePhoneNumber()));
    // Only the label counts, because the card is written with an empty address.
    bool hasWorkAddress = false;
    for (const AddressBookAddressValue &address : person.addresses)
        hasWorkAddress = hasWorkAddress || address.label == kWorkLabel;
    const QByteArray logo = Bundle::contentsOfResource(kLogoResource);
    // With no logo bytes to compare, the picture is not tested; otherwise it must match byte for
    // byte.
    return hasNumber && hasWorkAddress &&
           hasLabeledValue(person.emails, kWorkLabel, emailAddress()) &&
           hasLabeledValue(person.urls, kHomePageLabel, homePage()) &&
           (logo.isEmpty() || person.imageData == logo);
}

int TeravoxContact::addTeravoxContact()
{
    AddressBook &book = AddressBook::sharedInstance();
    if (!book.isAccessible())
        return 0;
    const int previousId = storedRecordId();
    if (previousId != 0) {
        const auto previous = book.personWithRecordId(previousId);
        if (previous && verifyTeravoxContact(*previous))
            return previousId;
        // If card 7 fails only because the client domain changed, it is removed here and its
        // replacement's id is stored below. A card that now has another organisation stays in the
        // book and only its id is forgotten.
        if (previous && previous->organization == Settings::sharedInstance().clientName())
            book.removePerson(previousId);
        // Cleared before the new card is tried, so a failure below leaves no id pointing at a
        // removed card.
        setStoredRecordId(0);
    }

    AddressBookPerson card;
    card.organization = Settings::sharedInstance().clientName();
    card.phones.append({kMobileLabel, servicePhoneNumber()});
    card.emails.append({kWorkLabel, emailAddress()});
    card.addresses.append({kWorkLabel, QVariantMap()});
    card.urls.append({kHomePageLabel, homePage()});
    card.imageData = Bundle::contentsOfResource(kLogoResource);
    const int recordId = book.addPerson(card);
    // A card that was added but could not be saved is taken out again, and 0 is answered with no
    // id stored.
    if (recordId == 0 || !book.save()) {
        if (recordId != 0)
            book.removePerson(recordId);
        return 0;
    }
    setStoredRecordId(recordId);
    return recordId;
}

bool TeravoxContact::removeOldTeravoxContact()
{
    const int recordId = storedRecordId();
    if (recordId == 0)
        return false;
    AddressBook &book = AddressBook::sharedInstance();
    // The id is kept here, so a later call with access can still find the card.
    if (!book.isAccessible())
        return false;
    const auto person = book.personWithRecordId(recordId);
    if (!person) {
        // The user deleted it: nothing of ours is left to look after.
        setStoredRecordId(0);
        return false;
    }
    // Ours while it is still a company card of either name, as addTeravoxContact (or an older
    // version) wrote it; a card the user gave a person's name is theirs now.
    const bool ourOrganization = !person->organization.isEmpty() &&
                                 (person->organization == kOldOrganization ||
                                  person->organization == Settings::sharedInstance().clientName());
    if (!ourOrganization || !person->firstName.isEmpty() || !person->lastName.isEmpty())
        return false;
    // When removing or saving fails the id stays stored, so the removal can be tried again.
    if (!book.removePerson(recordId) || !book.save())
        return false;
    setStoredRecordId(0);
    return true;
}
