#pragma once

#include "AddressBookPerson.h"

#include <QList>

#include <optional>

// The address book's content at one moment. Immutable, so that any thread reads it without a
// lock while the book moves on to a newer one.
class AddressBookSnapshot
{
public:
    // A book that could not be opened: no people.
    AddressBookSnapshot() = default;
    // `people` in order of record id.
    AddressBookSnapshot(QList<AddressBookPerson> people, int nextRecordId);

    // False when the book is denied (its file could not be read): nothing is answered.
    bool isAccessible() const { return m_accessible; }
    // The record id that the next added person gets; ids are never reused.
    int nextRecordId() const { return m_nextRecordId; }

    // In order of record id.
    const QList<AddressBookPerson> &allPeople() const { return m_people; }
    qsizetype count() const { return m_people.size(); }
    std::optional<AddressBookPerson> personWithRecordId(int recordId) const;
    // People whose first name, last name, composite name or any word of it begins with
    // `prefix`, ignoring case, in order of record id. A blank prefix finds no one.
    QList<AddressBookPerson> peopleWithNamePrefix(const QString &prefix) const;

private:
    QList<AddressBookPerson> m_people;
    int m_nextRecordId = 1;
    bool m_accessible = false;
};
