/*
 * Compares the address book with the stored recipients in two passes: the first relinks rows whose
 * person or date is out of date, the second unlinks rows whose person no longer holds the number.
 * addToQueue() hands an operation to one process-wide queue, main() runs it, and the changed
 * recipients are announced only when run() comes back as Finished. Store errors pass through
 * fail(), which either schedules a fresh lookup or reports them. The queue and the connection
 * opener are shared by all lookups, each behind its own mutex.
 */
#include "ReversePhoneLookup.h"

#include "ChatService.h"
#include "ChatServiceManager.h"
#include "EngineHooks.h"
#include "Recipient.h"
#include "RecipientStore.h"

#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/AddressBook.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// The queue and what its lookups read are never freed: a lookup may still run while the process
// exits.
std::mutex &queueMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

// Returned by reference so that resetForTesting() can swap the pointer out. Callers hold
// queueMutex() while they touch it.
OperationQueue *&queueSlot()
{
    static OperationQueue *queue = nullptr;
    return queue;
}

std::mutex &openerMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

// An empty function stands for "no opener set". Read and written under openerMutex().
std::function<SqliteConnection()> &openerSlot()
{
    static auto *openerForTesting = new std::function<SqliteConnection()>;
    return *openerForTesting;
}

// Owner of the pending retries in the scheduler.
const int kRetryOwner = 0;

SqliteConnection openConnection()
{
    // The opener is copied under the lock and called after its release. Calling it inside would
    // hold up other threads during a slow open, and would deadlock if the opener set a new one.
    std::function<SqliteConnection()> opener;
    {
        std::lock_guard lock(openerMutex());
        opener = openerSlot();
    }
    return opener ? opener() : SqliteConnection::open();
}

// The digits that a number has once service 0 normalised it.
QString normalizedDigits(const ChatService *service, const QString &number)
{
    // Without a service the number is reduced to digits as it stands.
    return KolvoAdditions::digitsOnly(service ? service->normalizedPhoneNumber(number) : number);
}

// Keeps `changed` free of repeats: ids 4, 7, 4 leave two entries. A recipient can come up more
// than once, for instance when both passes touch its row.
void addChanged(QList<std::shared_ptr<Recipient>> &changed, int recipientId)
{
    const bool listed = std::any_of(changed.cbegin(), changed.cend(), [&](const auto &recipient) {
        return recipient->recipientId() == recipientId;
    });
    if (!listed)
        changed.append(Recipient::recipientWithId(recipientId));
}

} // namespace

std::shared_ptr<ReversePhoneLookup> ReversePhoneLookup::reversePhoneLookup()
{
    operationQueue();
    return std::make_shared<ReversePhoneLookup>();
}

OperationQueue &ReversePhoneLookup::operationQueue()
{
    // The lock covers the test and the creation, so two first callers cannot make two queues. The
    // reference outlives the lock and stays valid until resetForTesting() deletes the queue.
    std::lock_guard lock(queueMutex());
    OperationQueue *&queue = queueSlot();
    if (!queue)
        queue = new OperationQueue(QStringLiteral("ReversePhoneLookup"));
    return *queue;
}

void ReversePhoneLookup::cancelAll()
{
    // Reaches only operations on the queue. A retry still waiting in the scheduler is left alone
    // and queues its lookup when its delay ends.
    operationQueue().cancelAllOperations();
}

void ReversePhoneLookup::resetForTesting()
{
    // The queue is taken out under the lock but drained without it, so that a call to
    // operationQueue() meanwhile does not block on the drain.
    std::unique_ptr<OperationQueue> old;
    {
        std::lock_guard lock(queueMutex());
        old.reset(std::exchange(queueSlot(), nullptr));
    }
    if (old) {
        old->cancelAllOperations();
        old->waitUntilAllOperationsAreFinished();
    }
    old.reset();
    setConnectionOpenerForTesting(nullptr);
    // Comes after the drain, because a lookup already past the isCancelled() test in fail() may
    // still have scheduled a retry while it was finishing.
    Scheduler::shared().cancelPreviousPerformRequests(&kRetryOwner);
}

void ReversePhoneLookup::setConnectionOpenerForTesting(std::function<SqliteConnection()> opener)
{
    std::lock_guard lock(openerMutex());
    openerSlot() = std::move(opener);
}

void ReversePhoneLookup::addToQueue()
{
    OperationQueue &queue = operationQueue();
    for (const auto &operation : queue.operations())
        if (!operation->isExecuting())
            operation->cancel();
    setQueuePriority(QueuePriority::Low);
    // The queue shares ownership, so the lookup must already be held by a shared_ptr, as
    // reversePhoneLookup() makes it; otherwise shared_from_this() throws.
    queue.addOperation(shared_from_this());
}

void ReversePhoneLookup::main()
{
    QList<std::shared_ptr<Recipient>> changed;
    if (run(changed) != Outcome::Finished)
        return;
    NotificationCenter::defaultCenter().postOnMainThread(
        Recipient::kInfoChangedNotification, nullptr,
        {{Recipient::kRecipientsKey, QVariant::fromValue(changed)}}, false);
}

void ReversePhoneLookup::fail(const StoreError &error)
{
    if (error.isBusy()) {
        if (isCancelled())
            return;
        // The retry is a new lookup that captures nothing of this one, which ends here. Going
        // through addToQueue(), it also replaces the lookups waiting by then.
        Scheduler::shared().performAfterDelay(kBusyRetryDelay, &kRetryOwner,
                                              [] { reversePhoneLookup()->addToQueue(); });
        return;
    }
    // These three codes are how SQLite signals success, so there is nothing to report for them.
    if (error.code != SQLITE_OK && error.code != SQLITE_ROW && error.code != SQLITE_DONE)
        EngineHooks::reportSqliteError(error.code, error.message);
}

ReversePhoneLookup::Outcome ReversePhoneLookup::run(QList<std::shared_ptr<Recipient>> &changed)
{
    // Both passes read this one snapshot, so an edit made meanwhile cannot make them disagree.
    const auto book = AddressBook::sharedInstance().snapshot();
    // An unreadable book must stop here: if it were taken for an empty one, the second pass would
    // find no person for the linked rows and unlink them.
    if (!book->isAccessible())
        return Outcome::Failed;

    SqliteConnection connection = openConnection();
    if (!connection.isOpen()) {
        fail(StoreError::couldNotOpen(connection));
        return Outcome::Failed;
    }
    // Every statement is prepared before its loop, so that a broken store ends the lookup before
    // it walks the book.
    RecipientStore store(connection.handle());
    if (const auto prepared =
            store.prepare({RecipientStore::SelectLink, RecipientStore::UpdateLink});
        !prepared) {
        fail(prepared.error());
        return Outcome::Failed;
    }
    const std::shared_ptr<ChatService> texting =
        ChatServiceManager::sharedInstance().chatServiceByServiceId(0);

    // Linking.
    for (const AddressBookPerson &person : book->allPeople()) {
        if (isCancelled())
            return Outcome::Cancelled;
        // Rows keep the date as text, so the person's date is brought to the same form before the
        // comparison.
        const QString date = KolvoAdditions::kolvoTimestampString(person.modificationDate);
        for (const AddressBookStringValue &phone : person.phones) {
            const QString digits = normalizedDigits(texting.get(), phone.value);
            if (digits.isEmpty())
                continue;
            const auto links = store.linksOfNumber(digits);
            if (!links && links.error().isBusy()) {
                fail(links.error());
                return Outcome::Failed;
            }
            // Any other failed select passes the number over.
            if (!links)
                continue;
            QList<int> staleIds;
            for (const RecipientStore::Link &link : *links) {
                // A row linked to record 7 with date D is current for person 7 while that date is
                // D. It is stale once the person is edited, when it names another record, or when
                // it has no date. If two people hold the number, the later one in the book
                // therefore takes the link.
                const bool current = link.abRecordId == person.recordId &&
                                     !link.modificationDate.isNull() &&
                                     link.modificationDate == date;
                if (!current)
                    staleIds.append(int(link.recipientId));
            }
            if (staleIds.isEmpty())
                continue;

            // One update by number covers its rows; the stale ids only serve the notification.
            if (const auto linked = store.link(person.recordId, date, digits); !linked) {
                fail(linked.error());
                return Outcome::Failed;
            }
            for (const int recipientId : staleIds)
                addChanged(changed, recipientId);
        }
    }

    // Unlinking. The linked rows are read first, so that the unlinks do not move under the scan.
    const auto linked = store.linkedRecipients();
    if (!linked) {
        fail(linked.error());
        return Outcome::Failed;
    }
    if (const auto prepared = store.prepare({RecipientStore::Unlink}); !prepared) {
        fail(prepared.error());
        return Outcome::Failed;
    }
    for (const RecipientStore::LinkedRecipient &row : *linked) {
        if (isCancelled())
            return Outcome::Cancelled;
        const QString digits = normalizedDigits(texting.get(), row.destination);
        bool stillHeld = false;
        // A deleted person leaves `stillHeld` false, which unlinks the row.
        if (const auto person = book->personWithRecordId(row.abRecordId)) {
            // Both sides are normalised, so a number that was merely reformatted in the book keeps
            // its link.
            for (const AddressBookStringValue &phone : person->phones)
                stillHeld = stillHeld || normalizedDigits(texting.get(), phone.value) == digits;
        }
        if (stillHeld)
            continue;
        if (const auto unlinked = store.unlink(row.recipientId); !unlinked) {
            fail(unlinked.error());
            return Outcome::Failed;
        }
        addChanged(changed, int(row.recipientId));
    }
    return Outcome::Finished;
}
