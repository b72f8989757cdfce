#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <limits>
#include <optional>

class QCollator;

// One labelled value of a person's multi-value property (a phone number, an e-mail address, an
// address, a URL). The identifier stays with the value across edits of the person; a value
// added without one (kNoIdentifier) gets a fresh one when the person is stored.
template <typename T> struct AddressBookLabeledValue
{
    static constexpr int kNoIdentifier = -1;

    QString label;
    T value;
    int identifier = kNoIdentifier;

    bool operator==(const AddressBookLabeledValue &) const = default;
};

using AddressBookStringValue = AddressBookLabeledValue<QString>;
// An address: text fields by key ("Street", "City", "ZIP", "Country", ...).
using AddressBookAddressValue = AddressBookLabeledValue<QVariantMap>;

// A person of the address book, as a value. recordId 0 means "not in the book yet"; the book
// assigns record ids, value identifiers and the modification date when the person is stored.
struct AddressBookPerson
{
    // Record ids run from 1 to this, so that the id after the last one is still an int.
    static constexpr int kMaxRecordId = std::numeric_limits<int>::max() - 1;

    int recordId = 0;
    QString firstName;
    QString lastName;
    QString organization;
    QList<AddressBookStringValue> phones;
    QList<AddressBookStringValue> emails;
    QList<AddressBookAddressValue> addresses;
    QList<AddressBookStringValue> urls;
    QByteArray imageData;
    // UTC; bumped by every edit.
    QDateTime modificationDate;

    bool operator==(const AddressBookPerson &) const = default;

    // "First Last" of the non-empty name parts, else the organisation, else a null text.
    QString compositeName() const;
    bool hasImageData() const { return !imageData.isEmpty(); }

    // Last name, then first name, ignoring case, in the order of the current locale: <0, 0, >0.
    static int compareByLastName(const AddressBookPerson &a, const AddressBookPerson &b);
    // Stable: people of equal names keep their order.
    static void sortByLastName(QList<AddressBookPerson> &people);

    // The person's form in the book's file; fromJson answers nothing for a malformed entry,
    // including a record id outside 1 to kMaxRecordId.
    QJsonObject toJson() const;
    static std::optional<AddressBookPerson> fromJson(const QJsonObject &object);

private:
    static int compareByLastName(const QCollator &collator, const AddressBookPerson &a,
                                 const AddressBookPerson &b);
};
