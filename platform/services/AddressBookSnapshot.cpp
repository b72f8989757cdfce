/*
 * Answers lookups by record id and by name prefix over a fixed list of people. The id lookup is a
 * binary search, so it depends on the order the list was given in.
 */
#include "AddressBookSnapshot.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool nameBeginsWith(const AddressBookPerson &person, const QString &prefix)
{
    const QString composite = person.compositeName();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Whole names let a prefix span blanks: "de la" finds the last name "de la Cruz".
    QStringList candidates{person.firstName, person.lastName, composite};
    candidates += composite.split(blanks, Qt::SkipEmptyParts);
    return std::any_of(candidates.cbegin(), candidates.cend(), [&](const QString &name) {
        return name.startsWith(prefix, Qt::CaseInsensitive);
    });
}

} // namespace

// Takes the list as it is, without sorting or checking it.
AddressBookSnapshot::AddressBookSnapshot(QList<AddressBookPerson> people, int nextRecordId)
    : m_people(std::move(people)), m_nextRecordId(nextRecordId), m_accessible(true)
{}

std::optional<AddressBookPerson> AddressBookSnapshot::personWithRecordId(int recordId) const
{
    // With ids 1, 3 and 7, asking for 4 stops at 7, hence the equality test afterwards.
    const auto it = std::lower_bound(
        m_people.cbegin(), m_people.cend(), recordId,
        [](const AddressBookPerson &person, int id) { return person.recordId < id; });
    if (it == m_people.cend() || it->recordId != recordId)
        return std::nullopt;
    return *it;
}

QList<AddressBookPerson> AddressBookSnapshot::peopleWithNamePrefix(const QString &prefix) const
{
    QList<AddressBookPerson> found;
    // Every name starts with an empty prefix.
    if (prefix.trimmed().isEmpty())
        return found;
    for (const AddressBookPerson &person : m_people) {
        if (nameBeginsWith(person, prefix))
            found.append(person);
    }
    return found;
}
