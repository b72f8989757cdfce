#include "ReversePhoneLookup.h"

#include "ChatService.h"
#include "ChatServiceManager.h"
#include "EngineHooks.h"
#include "MessageStore.h"
#include "Recipient.h"

#include "Classes/shell/KolvoAdditions.h"
#include "Classes/shell/SqliteStatement.h"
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

std::function<SqliteConnection()> &openerSlot()
{
    static auto *opener = new std::function<SqliteConnection()>;
    return *opener;
}

// Owner of the pending retries in the scheduler.
const int kRetryOwner = 0;

SqliteConnection openConnection()
{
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
    return KolvoAdditions::digitsOnly(service ? service->normalizedPhoneNumber(number) : number);
}

bool isBusy(int result)
{
    return result == SQLITE_BUSY || result == SQLITE_LOCKED;
}

void addChanged(QList<std::shared_ptr<Recipient>> &changed, int recipientId)
{
    const bool listed = std::any_of(changed.cbegin(), changed.cend(), [&](const auto &recipient) {
        return recipient->recipientId() == recipientId;
    });
    if (!listed)
        changed.append(Recipient::recipientWithId(recipientId));
}

struct LinkedRow
{
    int recipientId = 0;
    int abRecordId = 0;
    QString destination;
};

} // namespace

std::shared_ptr<ReversePhoneLookup> ReversePhoneLookup::reversePhoneLookup()
{
    operationQueue();
    return std::make_shared<ReversePhoneLookup>();
}

OperationQueue &ReversePhoneLookup::operationQueue()
{
    std::lock_guard lock(queueMutex());
    OperationQueue *&queue = queueSlot();
    if (!queue)
        queue = new OperationQueue(QStringLiteral("ReversePhoneLookup"));
    return *queue;
}

void ReversePhoneLookup::cancelAll()
{
    operationQueue().cancelAllOperations();
}

void ReversePhoneLookup::resetForTesting()
{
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

void ReversePhoneLookup::fail(int resultCode, const QString &message)
{
    if (isBusy(resultCode)) {
        if (isCancelled())
            return;
        Scheduler::shared().performAfterDelay(kBusyRetryDelay, &kRetryOwner,
                                              [] { reversePhoneLookup()->addToQueue(); });
        return;
    }
    if (resultCode != SQLITE_OK && resultCode != SQLITE_ROW && resultCode != SQLITE_DONE)
        EngineHooks::reportSqliteError(resultCode, message);
}

ReversePhoneLookup::Outcome ReversePhoneLookup::run(QList<std::shared_ptr<Recipient>> &changed)
{
    const auto book = AddressBook::sharedInstance().snapshot();
    if (!book->isAccessible())
        return Outcome::Failed;

    SqliteConnection connection = openConnection();
    if (!connection.isOpen()) {
        fail(connection.openResult(), QStringLiteral("unable to open database"));
        return Outcome::Failed;
    }
    SqliteStatement select(connection, QString::fromLatin1(MessageStore::kSelectLinkSql));
    SqliteStatement update(connection, QString::fromLatin1(MessageStore::kUpdateLinkSql));
    if (!select.isValid() || !update.isValid()) {
        fail(connection.lastErrorCode(), connection.lastError());
        return Outcome::Failed;
    }
    const std::shared_ptr<ChatService> texting =
        ChatServiceManager::sharedInstance().chatServiceByServiceId(0);

    // Linking.
    for (const AddressBookPerson &person : book->allPeople()) {
        if (isCancelled())
            return Outcome::Cancelled;
        const QString date = KolvoAdditions::kolvoTimestampString(person.modificationDate);
        for (const AddressBookStringValue &phone : person.phones) {
            const QString digits = normalizedDigits(texting.get(), phone.value);
            if (digits.isEmpty())
                continue;
            const QString plusDigits = u'+' + digits;
            select.bind(1, digits);
            select.bind(2, plusDigits);
            QList<int> staleIds;
            int result = SQLITE_ROW;
            while ((result = select.step()) == SQLITE_ROW) {
                const bool current = !select.isNull(1) && select.columnInt(1) == person.recordId &&
                                     !select.isNull(2) && select.columnText(2) == date;
                if (!current)
                    staleIds.append(select.columnInt(0));
            }
            const QString selectError = connection.lastError();
            select.reset();
            if (isBusy(result)) {
                fail(result, selectError);
                return Outcome::Failed;
            }
            // Any other failed select passes the number over.
            if (result != SQLITE_DONE || staleIds.isEmpty())
                continue;

            update.bind(1, person.recordId);
            update.bind(2, date);
            update.bind(3, digits);
            update.bind(4, plusDigits);
            result = update.step();
            const QString updateError = connection.lastError();
            update.reset();
            if (result != SQLITE_DONE) {
                fail(result, updateError);
                return Outcome::Failed;
            }
            for (const int recipientId : staleIds)
                addChanged(changed, recipientId);
        }
    }

    // Unlinking. The linked rows are read first, so that the unlinks do not move under the scan.
    QList<LinkedRow> linked;
    {
        SqliteStatement linkedRows(connection,
                                   QString::fromLatin1(MessageStore::kSelectLinkedRecipientsSql));
        if (!linkedRows.isValid()) {
            fail(connection.lastErrorCode(), connection.lastError());
            return Outcome::Failed;
        }
        int result = SQLITE_ROW;
        while ((result = linkedRows.step()) == SQLITE_ROW)
            linked.append(
                {linkedRows.columnInt(0), linkedRows.columnInt(1), linkedRows.columnText(3)});
        if (result != SQLITE_DONE) {
            fail(result, connection.lastError());
            return Outcome::Failed;
        }
    }
    SqliteStatement unlink(connection, QString::fromLatin1(MessageStore::kUnlinkSql));
    if (!unlink.isValid()) {
        fail(connection.lastErrorCode(), connection.lastError());
        return Outcome::Failed;
    }
    for (const LinkedRow &row : linked) {
        if (isCancelled())
            return Outcome::Cancelled;
        const QString digits = normalizedDigits(texting.get(), row.destination);
        bool stillHeld = false;
        if (const auto person = book->personWithRecordId(row.abRecordId)) {
            for (const AddressBookStringValue &phone : person->phones)
                stillHeld = stillHeld || normalizedDigits(texting.get(), phone.value) == digits;
        }
        if (stillHeld)
            continue;
        unlink.bind(1, row.recipientId);
        const int result = unlink.step();
        const QString unlinkError = connection.lastError();
        unlink.reset();
        if (result != SQLITE_DONE) {
            fail(result, unlinkError);
            return Outcome::Failed;
        }
        addChanged(changed, row.recipientId);
    }
    return Outcome::Finished;
}
