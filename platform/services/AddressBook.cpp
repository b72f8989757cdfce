/*
 * Holds an address book as a read-only snapshot and replaces that snapshot as a whole on every
 * edit. load() builds one from a JSON file; the edit methods copy its people, change the copy and
 * publish it, so readers holding an older snapshot are undisturbed. Edits stay in memory, marked
 * by m_dirty, until save() writes them and posts the change notification. m_writeMutex serialises
 * loads, edits and saves, while m_snapshotMutex guards only the pointer; where both are needed,
 * the write mutex is taken first.
 */
#include "AddressBook.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

const QString AddressBook::kChangedNotification = QStringLiteral("AddressBookChangedNotification");
const QString AddressBook::kFileName = QStringLiteral("AddressBook.json");

namespace {

const QString kNextRecordId = QStringLiteral("nextRecordId");
const QString kPeople = QStringLiteral("people");

QString defaultFilePath()
{
    return QDir(Bundle::documentsDirectory()).filePath(AddressBook::kFileName);
}

// Keeps each identifier that is still present and not taken by an earlier value; gives the rest
// fresh ones above every identifier of the old and new values, so a value never takes over
// another one's identifier.
template <typename T>
void assignIdentifiers(QList<AddressBookLabeledValue<T>> &values,
                       const QList<AddressBookLabeledValue<T>> &previous)
{
    // Counting starts above the previous identifiers, including those of values that are now gone.
    // With 0, 1, 2 before and 2, -1, 2 now, the first value keeps 2, the second gets 3 and the
    // repeated 2 becomes 4.
    int next = 0;
    for (const auto &entry : previous)
        next = std::max(next, entry.identifier + 1);
    QSet<int> taken;
    QList<bool> keep;
    for (const auto &entry : values) {
        const bool kept = entry.identifier >= 0 && !taken.contains(entry.identifier);
        if (kept) {
            taken.insert(entry.identifier);
            next = std::max(next, entry.identifier + 1);
        }
        keep.append(kept);
    }
    // Fresh numbers need a second pass, because `next` is final only after all kept identifiers
    // are seen. For -1, 0 with nothing previous, a single pass would give 0 to the first value and
    // collide with the second; this way it gets 1.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!keep.at(i))
            values[i].identifier = next++;
    }
}

void assignIdentifiers(AddressBookPerson &person, const AddressBookPerson &previous)
{
    assignIdentifiers(person.phones, previous.phones);
    assignIdentifiers(person.emails, previous.emails);
    assignIdentifiers(person.addresses, previous.addresses);
    assignIdentifiers(person.urls, previous.urls);
}

// The snapshot of a file, or a denied one when it cannot be read or is not a book.
std::shared_ptr<const AddressBookSnapshot> readFile(const QString &path)
{
    // A missing file is a new, empty book whose first record id is 1. A file that exists but
    // cannot be used gives the denied snapshot instead, which the edit methods and save() refuse,
    // so its content is not overwritten.
    if (!QFileInfo::exists(path))
        return std::make_shared<const AddressBookSnapshot>(QList<AddressBookPerson>(), 1);

    const auto denied = [&](const char *why) {
        qWarning() << "AddressBook: cannot use" << path << why;
        return std::make_shared<const AddressBookSnapshot>();
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return denied("(unreadable)");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return denied("(not a JSON object)");
    const QJsonObject root = document.object();
    const QJsonValue people = root.value(kPeople);
    const QJsonValue next = root.value(kNextRecordId);
    if (!people.isArray() || !next.isDouble())
        return denied("(no people or next record id)");

    // The next id may be one past the largest record id, never more: the id after it would not
    // be an int.
    const double storedNext = next.toDouble();
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. The cast then rejects fractions: 7.5 becomes 7, which differs.
    if (!(storedNext >= 1.0 && storedNext <= double(AddressBookPerson::kMaxRecordId) + 1.0) ||
        storedNext != double(int(storedNext)))
        return denied("(next record id out of range)");

    QList<AddressBookPerson> list;
    QSet<int> ids;
    int nextRecordId = int(storedNext);
    for (const QJsonValue &item : people.toArray()) {
        const std::optional<AddressBookPerson> person =
            item.isObject() ? AddressBookPerson::fromJson(item.toObject()) : std::nullopt;
        // One malformed or repeated record rejects the whole file. Skipping just that record would
        // lose it for good at the next save().
        if (!person || ids.contains(person->recordId))
            return denied("(malformed person or record id out of range)");
        ids.insert(person->recordId);
        // A next id below a stored one would hand out that id again.
        nextRecordId = std::max(nextRecordId, person->recordId + 1);
        list.append(*person);
    }
    // The file may list people in any order, but addPerson() relies on the order by id when it
    // appends.
    std::sort(list.begin(), list.end(), [](const AddressBookPerson &a, const AddressBookPerson &b) {
        return a.recordId < b.recordId;
    });
    return std::make_shared<const AddressBookSnapshot>(std::move(list), nextRecordId);
}

} // namespace

AddressBook &AddressBook::sharedInstance()
{
    static auto *book = new AddressBook(defaultFilePath());
    return *book;
}

void AddressBook::resetSharedInstanceForTesting()
{
    // Reloads the existing object, so references already taken from sharedInstance() stay valid.
    sharedInstance().load(defaultFilePath());
}

AddressBook::AddressBook(const QString &filePath)
{
    load(filePath);
}

void AddressBook::load(const QString &filePath)
{
    // Held while the file is read, so an edit on another thread waits and then builds on the
    // loaded people. Edits not yet saved are dropped, and no notification is posted.
    std::lock_guard lock(m_writeMutex);
    m_filePath = filePath;
    m_dirty = false;
    publish(readFile(filePath));
}

QString AddressBook::filePath() const
{
    std::lock_guard lock(m_writeMutex);
    return m_filePath;
}

std::shared_ptr<const AddressBookSnapshot> AddressBook::snapshot() const
{
    // Only the pointer copy is locked, so a reader does not wait for a file being written under
    // m_writeMutex. The returned pointer keeps its snapshot alive after a later publish().
    std::lock_guard lock(m_snapshotMutex);
    return m_snapshot;
}

void AddressBook::publish(std::shared_ptr<const AddressBookSnapshot> snapshot)
{
    std::lock_guard lock(m_snapshotMutex);
    m_snapshot = std::move(snapshot);
}

QDateTime AddressBook::nextModificationDate(const QDateTime &previous) const
{
    // Later than the previous date even when the clock stands still or went back, so that an
    // edit is always seen as one.
    const QDateTime now = Clock::current().now();
    // With a previous date of 10:00:00.000 and a clock showing 09:59, the result is 10:00:00.001.
    // An invalid previous date, as addPerson() passes, gives the current time.
    if (previous.isValid() && now <= previous)
        return previous.addMSecs(1);
    return now;
}

// Answers the new record id, or 0 on failure; the next record id starts at 1 or higher, so 0
// cannot be a real one. The record id in `person` is ignored.
int AddressBook::addPerson(const AddressBookPerson &person)
{
    std::lock_guard lock(m_writeMutex);
    const std::shared_ptr<const AddressBookSnapshot> current = snapshot();
    if (!current->isAccessible())
        return 0;
    // The person who gets kMaxRecordId is the last one: the next id then becomes kMaxRecordId + 1,
    // which readFile() still accepts, so the book stays full after a reload.
    if (current->nextRecordId() > AddressBookPerson::kMaxRecordId) {
        qWarning() << "AddressBook: no record id left for a new person";
        return 0;
    }
    AddressBookPerson added = person;
    added.recordId = current->nextRecordId();
    added.modificationDate = nextModificationDate(QDateTime());
    // Compared with an empty person, so identifiers set by the caller survive if they are
    // non-negative and unique within their list.
    assignIdentifiers(added, AddressBookPerson());
    QList<AddressBookPerson> people = current->allPeople();
    people.append(added); // the new id is the highest: the order by id holds
    publish(std::make_shared<const AddressBookSnapshot>(std::move(people), added.recordId + 1));
    m_dirty = true;
    return added.recordId;
}

bool AddressBook::editPerson(const AddressBookPerson &person)
{
    std::lock_guard lock(m_writeMutex);
    const std::shared_ptr<const AddressBookSnapshot> current = snapshot();
    if (!current->isAccessible())
        return false;
    QList<AddressBookPerson> people = current->allPeople();
    const auto it = std::find_if(people.begin(), people.end(), [&](const AddressBookPerson &p) {
        return p.recordId == person.recordId;
    });
    if (it == people.end())
        return false;
    // The given person replaces the stored one whole, apart from the date and identifiers adjusted
    // here. A caller should therefore start from a complete copy, or the fields left out are lost.
    AddressBookPerson edited = person;
    // This call and the next read the stored person through `it`, so both must come before it is
    // overwritten.
    edited.modificationDate = nextModificationDate(it->modificationDate);
    assignIdentifiers(edited, *it);
    *it = edited;
    publish(
        std::make_shared<const AddressBookSnapshot>(std::move(people), current->nextRecordId()));
    m_dirty = true;
    return true;
}

bool AddressBook::removePerson(int recordId)
{
    std::lock_guard lock(m_writeMutex);
    const std::shared_ptr<const AddressBookSnapshot> current = snapshot();
    if (!current->isAccessible())
        return false;
    QList<AddressBookPerson> people = current->allPeople();
    const qsizetype removed = people.removeIf(
        [&](const AddressBookPerson &person) { return person.recordId == recordId; });
    // An unknown id publishes nothing and leaves m_dirty as it was.
    if (removed == 0)
        return false;
    // The next id stays where it was: a removed person's id is never handed out again.
    publish(
        std::make_shared<const AddressBookSnapshot>(std::move(people), current->nextRecordId()));
    m_dirty = true;
    return true;
}

bool AddressBook::hasUnsavedChanges() const
{
    std::lock_guard lock(m_writeMutex);
    return m_dirty;
}

bool AddressBook::save()
{
    {
        // The inner block releases this lock before the notification is posted, so an observer
        // that calls back into the book does not find it held by save().
        std::lock_guard lock(m_writeMutex);
        const std::shared_ptr<const AddressBookSnapshot> current = snapshot();
        if (!current->isAccessible())
            return false;

        QJsonArray people;
        for (const AddressBookPerson &person : current->allPeople())
            people.append(person.toJson());
        QJsonObject root;
        // Stored because the people alone do not tell it: after ids 1, 2, 3 and the removal of 3,
        // the file says 4, whereas the largest remaining id would lead to 3 again.
        root.insert(kNextRecordId, current->nextRecordId());
        root.insert(kPeople, people);

        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        QSaveFile file(m_filePath);
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failure at any step leaves the previous file whole and m_dirty unchanged.
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
            qWarning() << "AddressBook: cannot write" << m_filePath << file.errorString();
            return false;
        }
        m_dirty = false;
    }
    // Reached only after a successful write; the edits themselves post nothing. Another thread may
    // already have made new edits by now, so observers should take a fresh snapshot().
    NotificationCenter::defaultCenter().postOnMainThread(kChangedNotification, this, {}, false);
    return true;
}
