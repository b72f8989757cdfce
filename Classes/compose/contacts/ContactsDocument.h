#pragma once

#include "platform/services/AddressBookPerson.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The address book as the document "contacts.xml" that the contacts upload sends: the root
// "contacts" with one "person" per person, sorted by last name. A person holds, in this order,
// "first_name", "last_name" and "composite_name" (each only when the person has it) and one
// "phone_number" per phone value with the attribute "type" (the label's text, lower-cased, or
// "n/a"). A person whose composite name is on the blacklist is an empty "person".
//
// The document is UTF-8 without an XML declaration or white space. Every text and attribute
// value is escaped once (& " ' > < as &amp; &quot; &#39; &gt; &lt;); characters that XML 1.0
// does not allow (control characters, lone surrogates) are left out, so that any name gives a
// well-formed document. Pure functions: any thread.
class ContactsDocument
{
public:
    // The server's "BlacklistedContacts" split at every "," (no trimming); nothing when the
    // setting is missing (a null text).
    static std::optional<QStringList> blacklistFromSetting(const QString &setting);

    // The "type" of a phone value with this address-book label.
    static QString phoneType(const QString &label);

    // Whether the person is sent as an empty entry: the composite name equals one of the
    // blacklist's names exactly. A person without a composite name never is.
    static bool isBlacklisted(const AddressBookPerson &person,
                              const std::optional<QStringList> &blacklist);

    // The "person" element of one person.
    static QString personElement(const AddressBookPerson &person,
                                 const std::optional<QStringList> &blacklist);

    // Called before each person with its index and the number of people; answering false stops
    // the building (the document is then not finished, and nothing is answered).
    using Step = std::function<bool(qsizetype index, qsizetype count)>;

    // The whole document of `people` (sorted here by last name); nothing when `step` stopped it.
    static std::optional<QByteArray> build(QList<AddressBookPerson> people,
                                           const std::optional<QStringList> &blacklist,
                                           const Step &step = {});

private:
    static QString element(const QString &name, const QString &text);
    static QString escaped(const QString &text);
};
