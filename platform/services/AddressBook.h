#pragma once

#include "AddressBookPerson.h"
#include "AddressBookSnapshot.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// The device's address book: people kept in "AddressBook.json" in the documents folder.
//
// Record ids are assigned by the book and never reused (the next one is kept in the file);
// values of multi-value properties keep their identifiers across edits; every stored edit bumps
// the person's modification date. Changes are seen by readers at once and written by save(),
// which replaces the file atomically and then posts kChangedNotification on the main thread.
//
// A file that cannot be read or parsed leaves the book denied: reads answer nothing, writes are
// refused and the file is never overwritten. So does a file whose record ids or next id are not
// whole numbers from 1 up to AddressBookPerson::kMaxRecordId (the next id one more), so that no
// id can run past the int range.
//
// Threads: readers take an immutable snapshot and need no lock; writers are serialised and
// publish a new snapshot.
class AddressBook
{
public:
    static const QString kChangedNotification;
    static const QString kFileName;

    static AddressBook &sharedInstance();
    // Reopens the shared book from the current documents folder (tests).
    static void resetSharedInstanceForTesting();

    explicit AddressBook(const QString &filePath);
    AddressBook(const AddressBook &) = delete;
    AddressBook &operator=(const AddressBook &) = delete;

    QString filePath() const;

    std::shared_ptr<const AddressBookSnapshot> snapshot() const;
    bool isAccessible() const { return snapshot()->isAccessible(); }
    QList<AddressBookPerson> allPeople() const { return snapshot()->allPeople(); }
    std::optional<AddressBookPerson> personWithRecordId(int recordId) const
    {
        return snapshot()->personWithRecordId(recordId);
    }
    QList<AddressBookPerson> peopleWithNamePrefix(const QString &prefix) const
    {
        return snapshot()->peopleWithNamePrefix(prefix);
    }

    // Adds the person under a new record id (its own recordId is ignored); answers the id, or
    // 0 when the book is denied or has no record id left.
    int addPerson(const AddressBookPerson &person);
    // Replaces the person with the same record id; false when there is none or the book is
    // denied.
    bool editPerson(const AddressBookPerson &person);
    bool removePerson(int recordId);

    bool hasUnsavedChanges() const;
    // Writes the whole book; false (and the file untouched) when denied or the write failed.
    bool save();

private:
    void load(const QString &filePath);
    void publish(std::shared_ptr<const AddressBookSnapshot> snapshot);
    QDateTime nextModificationDate(const QDateTime &previous) const;

    mutable std::mutex m_writeMutex; // serialises writers, the file path and the dirty flag
    QString m_filePath;
    bool m_dirty = false;

    mutable std::mutex m_snapshotMutex; // guards only the pointer swap
    std::shared_ptr<const AddressBookSnapshot> m_snapshot;
};
