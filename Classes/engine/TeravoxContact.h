#pragma once

#include "platform/services/AddressBookPerson.h"

#include <QString>

// The address-book card of the service itself. The program only ever touches a card that it
// created: the card's record id is kept in the user defaults, and cards the user made, even
// with the same organisation, are never removed.
class TeravoxContact
{
public:
    // User-defaults key of the record id of the card this program created.
    static const QString kRecordIdKey;
    // The organisation of the card that older versions created under the former product name.
    static const QString kOldOrganization;

    // Creates the card (organisation, the service's number as mobile number, a work e-mail of the
    // client domain, an empty work address, the home page and the logo) unless the card created
    // earlier still passes verifyTeravoxContact; a created card that no longer passes is
    // replaced. Answers the card's record id, or 0 when the address book is denied.
    static int addTeravoxContact();
    static bool verifyTeravoxContact(const AddressBookPerson &person);
    // Removes the card this program created (the one addTeravoxContact made, or one made under
    // the former product name) while its organisation is still one of those names and it holds
    // no person's name; answers whether a card was removed.
    static bool removeOldTeravoxContact();

    // The service's own phone number.
    static QString servicePhoneNumber();
    static QString emailAddress();
    static QString homePage();
};
