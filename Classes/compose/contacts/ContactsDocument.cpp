/*
 * Turns address-book people into one XML string by building it from the inside out: text is
 * cleaned and escaped, wrapped in elements, gathered into a person, and the persons are joined
 * under the root. The build method drives this and asks the step callback before each person
 * whether to go on. The functions keep no state between calls; the blacklist is handed down to
 * each person unchanged.
 */
#include "ContactsDocument.h"

#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Localizer.h"

using namespace Qt::StringLiterals;

std::optional<QStringList> ContactsDocument::blacklistFromSetting(const QString &setting)
{
    // Null and empty differ here: a null setting gives no list, while an empty one splits into a
    // list holding one empty name. "Ann, Bob" gives "Ann" and " Bob" with its space, which matches
    // only a name that has it too.
    if (setting.isNull())
        return std::nullopt;
    return setting.split(u',');
}

QString ContactsDocument::phoneType(const QString &label)
{
    if (label.isEmpty())
        return Localizer::localizedString(u"N/A"_s).toLower();
    return Localizer::localizedString(label).toLower();
}

bool ContactsDocument::isBlacklisted(const AddressBookPerson &person,
                                     const std::optional<QStringList> &blacklist)
{
    if (!blacklist)
        return false;
    // A nameless person matches no entry, not even an empty one between two commas.
    const QString composite = person.compositeName();
    // Qt treats a null string as equal to an empty one, so without the null test a nameless person
    // would match the empty entry in "Ann,,Bob".
    return !composite.isNull() && blacklist->contains(composite);
}

QString ContactsDocument::escaped(const QString &text)
{
    // Characters are dropped before escaping, so the filter sees the raw text and the entities are
    // added last.
    return KolvoAdditions::stringByEscapingXmlCharacters(KolvoAdditions::validXMLString(text));
}

QString ContactsDocument::element(const QString &name, const QString &text)
{
    // Both texts go into one arg call, which fills the places in a single pass. With chained
    // calls, a "%2" inside a contact's name would be taken for a place to fill. The element name
    // is not escaped, so it must be a valid XML name.
    return u"<%1>%2</%1>"_s.arg(name, escaped(text));
}

QString ContactsDocument::personElement(const AddressBookPerson &person,
                                        const std::optional<QStringList> &blacklist)
{
    // A blacklisted person still takes up an entry, so the number of persons equals the number of
    // people.
    if (isBlacklisted(person, blacklist))
        return u"<person/>"_s;
    QString inner;
    if (!person.firstName.isEmpty())
        inner += element(u"first_name"_s, person.firstName);
    if (!person.lastName.isEmpty())
        inner += element(u"last_name"_s, person.lastName);
    if (const QString composite = person.compositeName(); !composite.isEmpty())
        inner += element(u"composite_name"_s, composite);
    for (const AddressBookStringValue &phone : person.phones) {
        inner += u"<phone_number type=\"%1\">%2</phone_number>"_s.arg(
            escaped(phoneType(phone.label)), escaped(phone.value));
    }
    return inner.isEmpty() ? u"<person/>"_s : u"<person>"_s + inner + u"</person>"_s;
}

std::optional<QByteArray> ContactsDocument::build(QList<AddressBookPerson> people,
                                                  const std::optional<QStringList> &blacklist,
                                                  const Step &step)
{
    // The list is taken by value, so sorting leaves the caller's order alone.
    AddressBookPerson::sortByLastName(people);
    const qsizetype count = people.size();
    if (count == 0)
        return QByteArray("<contacts/>");
    QString document = u"<contacts>"_s;
    for (qsizetype i = 0; i < count; ++i) {
        // For three people the step sees indexes 0, 1 and 2 with count 3; an empty book returns
        // earlier and never calls it. A stop drops the partial text.
        if (step && !step(i, count))
            return std::nullopt;
        document += personElement(people.at(i), blacklist);
    }
    document += u"</contacts>"_s;
    return document.toUtf8();
}
