/*
 * Stores outgoing messages and sends them to the server. The row's status is the hand-over between
 * the two halves: storing writes the message as unsent, and a queued operation later picks up the
 * unsent rows, sends one request for each that has destinations, and waits for the answers. The
 * request callbacks find their message through m_inFlight, write its new status and count
 * m_pendingSends down; the last one ends the wait. Storing and the scan for unsent rows run under
 * MessageStore::writeLock(), the request bookkeeping under operationLock(). Methods that take a
 * database handle borrow it, or open a connection of their own when it is null.
 */
#include "Sender.h"

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/LocationParameters.h"
#include "Classes/engine/MessageStore.h"
#include "Classes/engine/RecipientStore.h"
#include "Classes/engine/ReversePhoneLookup.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/engine/ThreadStore.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/ApiRequestError.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/store/SqliteTransaction.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

const QString Sender::kMessageAddedNotification = u"sender_message_added_notitification"_s;
const QString Sender::kMessageSentNotification = u"sender_message_sent_notification"_s;
const QString Sender::kMessageStatusChangedNotification =
    u"sender_message_status_changed_notification"_s;
const QString Sender::kSendMessageMethod = u"send_message"_s;

namespace {

// An empty optional is fine, so callers pass on a result's failure without testing it.
void report(const std::optional<StoreError> &failure)
{
    if (failure)
        EngineHooks::reportSqliteError(failure->code, failure->message);
}

// Reads the names and pictures of a message's parties on `db`, where they stay held for the
// screens that show the message as soon as it is stored.
void readPartiesForScreens(const Recipient::List &recipients, sqlite3 *db)
{
    for (const std::shared_ptr<Recipient> &recipient : recipients) {
        if (!recipient)
            continue;
        recipient->compositeNameWithDb(db);
        recipient->imageWithDb(db);
        recipient->imageUrlWithDb(db);
    }
}

} // namespace

std::shared_ptr<Sender> Sender::sender()
{
    return std::shared_ptr<Sender>(new Sender());
}

Sender::~Sender() = default;

void Sender::storeNewRecipients(const Recipient::List &recipients)
{
    // Recipients read from the store hold their id: only a party picked on a screen (a typed
    // number, a contact) can lack a row, and only then is a connection opened.
    const bool anyNew = std::any_of(recipients.begin(), recipients.end(),
                                    [](const auto &r) { return r && r->recipientId() == 0; });
    if (!anyNew)
        return;
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen()) {
        EngineHooks::reportSqliteError(connection.openResult(), connection.lastError());
        // The recipients stay without an id here; findOrCreateThread() asks the store for it
        // again.
        return;
    }
    bool added = false;
    for (const std::shared_ptr<Recipient> &recipient : recipients) {
        if (!recipient || recipient->recipientId() != 0)
            continue;
        // Reading the stored row may swap the service for the registry's entry; the message
        // goes out on the service the party was picked on.
        const std::shared_ptr<ChatService> pickedOn = recipient->getChatService();
        // The lookup comes first, so a number that is already stored reuses its row and does not
        // count as added.
        if (recipient->recipientIdWithDb(connection.handle()) == 0) {
            recipient->addWithDb(connection.handle());
            added = true;
        }
        if (pickedOn && recipient->getChatService() != pickedOn)
            recipient->setChatService(pickedOn);
    }
    // Rows just inserted have not been matched with the address book yet. One lookup after the
    // loop serves all of them.
    if (added)
        ReversePhoneLookup::reversePhoneLookup()->addToQueue();
}

std::shared_ptr<KolvoMessage> Sender::sendNewMessage(const QString &text,
                                                     const Recipient::List &recipients)
{
    // Must come before addMessage(): findOrCreateThread() refuses a recipient without a row, and
    // the message would then not be stored.
    storeNewRecipients(recipients);
    auto message = std::make_shared<KolvoMessage>();
    message->setStatus(KolvoMessage::MessageStatusUnsent);
    message->setText(text);
    message->setRecipients(recipients);
    const std::shared_ptr<Sender> sender = Sender::sender();
    sender->addMessage(message, nullptr, false);
    // The captured pointer keeps the sender alive until the delay has passed.
    Scheduler::shared().performAfterDelay(kSendDelay, sender.get(),
                                          [sender] { sender->addToQueue(); });
    // The result of addMessage() is not passed on; whether the message was stored shows in its
    // client message id.
    return message;
}

bool Sender::resendMessage(int clientMessageId)
{
    // Nothing is sent from here directly. Setting the row back to unsent makes the next pass pick
    // it up, so queueing a pass is only worthwhile once this write has succeeded.
    if (updateStatusForClientMessageId(clientMessageId, KolvoMessage::MessageStatusUnsent,
                                       nullptr) != SQLITE_OK)
        return false;
    Sender::sender()->addToQueue();
    return true;
}

// Opens a batch: the insert prepared here stays in m_addStore for the addMessage() calls that
// follow on the same `db`, until doneAddingMessagesWithDb() drops it. The database must stay open
// for that whole time.
int Sender::prepareToAddMessagesWithDb(sqlite3 *db)
{
    // addMessageWithStatus() calls this with the write lock already held, so the lock has to allow
    // nesting on one thread.
    auto lock = MessageStore::writeLock();
    m_addStore.emplace(db);
    const StoreResult<> prepared = m_addStore->prepare({MessageStore::InsertSentMessage});
    // Without a usable insert the store is dropped, and addMessageWithStatus() then takes its "not
    // prepared" branch.
    if (!prepared)
        m_addStore.reset();
    return prepared.code();
}

int Sender::doneAddingMessagesWithDb(sqlite3 * /*db*/)
{
    auto lock = MessageStore::writeLock();
    // Every use of the insert ends with a reset, so finalizing it cannot fail.
    m_addStore.reset();
    return SQLITE_OK;
}

// Returns the thread of exactly these recipients, or 0 when there is none to give. Callers must
// treat 0 as "do not store".
int Sender::findOrCreateThread(const Recipient::List &recipients, sqlite3 *withDb)
{
    auto lock = MessageStore::writeLock();
    SqliteConnection connection = SqliteConnection::borrowOrOpen(withDb);
    if (!connection.isOpen()) {
        lock.unlock();
        EngineHooks::reportSqliteError(connection.openResult(), connection.lastError());
        return 0;
    }
    QList<qint64> ids;
    for (const std::shared_ptr<Recipient> &recipient : recipients) {
        // One missing party fails the whole call. Ids 3 and 0 give 0, not the thread of recipient
        // 3 alone, which would send the message to the wrong group.
        const int id = recipient ? recipient->recipientIdWithDb(connection.handle()) : 0;
        // A recipient without a row would make a thread of nobody (or of "0").
        if (id == 0)
            return 0;
        ids.append(id);
    }
    if (ids.isEmpty())
        return 0;

    // A borrowed connection may already be inside its owner's transaction, and SQLite does not
    // nest BEGIN. Only a connection opened here gets a transaction of its own.
    std::optional<SqliteTransaction> transaction;
    if (!withDb)
        transaction.emplace(connection);
    const StoreResult<qint64> thread = ThreadStore(connection.handle()).findOrCreate(ids);
    std::optional<StoreError> failure = thread.failure();
    qint64 threadId = thread ? *thread : 0;
    if (!failure && transaction) {
        // Without the commit the thread may not exist, so its id must not get out.
        if (auto committed = transaction->commitResult(); !committed) {
            failure = committed.error();
            threadId = 0;
        }
    }
    // Ended while its connection is still open, and both are gone before the lock is released and
    // the failure reported.
    transaction.reset();
    connection.close();
    lock.unlock();
    report(failure);
    return int(threadId);
}

int Sender::addMessage(const std::shared_ptr<KolvoMessage> &message, sqlite3 *withDb,
                       bool isRetriever)
{
    // The unsent status is what makes the next sendUnsentMessagesWithDb() send the row.
    return addMessageWithStatus(message, withDb, isRetriever, KolvoMessage::MessageStatusUnsent);
}

// Returns the new client message id, or 0 when nothing was stored. m_lastAddFailed tells a failed
// insert from a duplicate, since both return 0. A caller that passes its own handle must have
// called prepareToAddMessagesWithDb() on it first.
int Sender::addMessageWithStatus(const std::shared_ptr<KolvoMessage> &message, sqlite3 *withDb,
                                 bool isRetriever, int status)
{
    auto lock = MessageStore::writeLock();
    SqliteConnection connection = SqliteConnection::borrowOrOpen(withDb);
    std::optional<StoreError> failure;
    if (!connection.isOpen()) {
        lock.unlock();
        EngineHooks::reportSqliteError(connection.openResult(), connection.lastError());
        return 0;
    }
    if (!withDb) {
        const int prepared = prepareToAddMessagesWithDb(connection.handle());
        if (prepared != SQLITE_OK) {
            // Built while the connection is still open and before the cleanup, because it is made
            // from the handle.
            failure =
                StoreError::of(connection.handle(), prepared, MessageStore::kInsertSentMessageSql);
            doneAddingMessagesWithDb(connection.handle());
            connection.close();
            lock.unlock();
            report(failure);
            return 0;
        }
    }

    // Cleared first, because the steps below take a non-zero id as proof that this call stored the
    // message. A message added before would otherwise carry its old id through a failure.
    message->setClientMessageId(0);
    m_lastAddFailed = false;
    // Passing the handle keeps the thread and the message on one connection, and tells the callee
    // to open no transaction.
    const int threadId = findOrCreateThread(message->recipients(), connection.handle());
    message->setThreadId(threadId);
    if (threadId != 0 && m_addStore) {
        const StoreResult<qint64> inserted =
            m_addStore->insertSentMessage({threadId, message->timeStampString(), message->text(),
                                           message->serverMessageId(), status});
        if (inserted) {
            message->setClientMessageId(int(*inserted));
            // A duplicate falls through both branches: the id stays 0, nothing is reported and no
            // notification goes out.
            message->setStatus(status);
        } else if (!inserted.error().isDuplicate()) {
            failure = inserted.error();
            m_lastAddFailed = true;
        }
    } else if (threadId != 0) {
        // Reached with a caller's handle when no prepared insert is at hand, either because the
        // prepare failed or because the batch was never opened.
        failure = StoreError{SQLITE_MISUSE, SQLITE_MISUSE, u"insert statement not prepared"_s,
                             QString::fromUtf8(MessageStore::kInsertSentMessageSql)};
        m_lastAddFailed = true;
    }
    if (!isRetriever && message->clientMessageId() != 0)
        readPartiesForScreens(message->recipients(), connection.handle());

    if (!withDb) {
        // The insert must be finalized before the close, as SQLite does not close a connection
        // that still has live statements.
        doneAddingMessagesWithDb(connection.handle());
        connection.close();
    }
    // Released before the report and the notification, so that neither runs under this call's
    // lock.
    lock.unlock();
    report(failure);

    const int clientMessageId = message->clientMessageId();
    if (clientMessageId != 0) {
        // The notification carries the message object itself, so observers share it with the
        // caller.
        QVariantMap userInfo{{u"message"_s, QVariant::fromValue(message)},
                             {u"is_retriever"_s, isRetriever}};
        NotificationCenter::defaultCenter().postOnMainThread(kMessageAddedNotification, nullptr,
                                                             userInfo, false);
    }
    return clientMessageId;
}

bool Sender::addToQueue(bool force)
{
    return addToQueueCountingKind<Sender>(force);
}

void Sender::main()
{
    sendUnsentMessagesWithDb(nullptr);
}

// One pass over the unsent rows: send a request for each, wait until all have been answered or
// cancelled, then clean up. Messages added after the query has run are left for a later pass.
void Sender::sendUnsentMessagesWithDb(sqlite3 *db)
{
    Settings &settings = Settings::sharedInstance();
    // Without all three settings nothing is touched; the rows stay unsent and a later pass can
    // take them.
    if (settings.teravoxAuthToken().isEmpty() || settings.teravoxPhoneNumber().isEmpty() ||
        settings.encodedPushNotificationToken().isEmpty())
        return;

    // Held for the whole pass. The cancel loop at the end can lead back into
    // requestDidCancelLoad(), which takes the same lock again on this thread.
    std::lock_guard operationGuard(operationLock());
    m_pendingSends = 0;
    std::optional<StoreError> failure;
    QList<int> threadless;
    int sent = 0;
    {
        auto lock = MessageStore::writeLock();
        SqliteConnection connection = SqliteConnection::borrowOrOpen(db);
        if (!connection.isOpen()) {
            failure = StoreError::couldNotOpen(connection);
        } else {
            const auto unsent = MessageStore(connection.handle())
                                    .messagesWithStatus(int(KolvoMessage::MessageStatusUnsent));
            failure = unsent.failure();
            // Prepared before the rows are walked, as one statement for all of them.
            RecipientStore recipients(connection.handle());
            if (!failure)
                failure = recipients.prepare({RecipientStore::SelectThreadDestinations}).failure();
            // After a failed query or prepare the loop walks an empty list, so the cleanup below
            // still runs and the failure is reported at the end.
            for (const MessageStore::MessageRow &row :
                 failure ? QList<MessageStore::MessageRow>() : *unsent) {
                // Repeated for each row, since a new lookup may have been queued after the
                // previous one.
                ReversePhoneLookup::cancelAll();
                const auto destinations = recipients.destinationsOfThread(row.threadId);
                if (!destinations) {
                    failure = destinations.error();
                    // Requests already sent are still waited for below. The rows not reached stay
                    // unsent.
                    break;
                }
                QStringList entries;
                for (const RecipientStore::Destination &destination : *destinations) {
                    const auto service =
                        ChatServiceManager::sharedInstance().chatServiceByServiceId(
                            destination.chatServiceId);
                    // Each entry is the service id, a slash and the number: service 0 with
                    // 15550100 and service 2 with 15550101 are sent as "0/15550100,2/15550101".
                    entries.append(QString::number(destination.chatServiceId) + u'/' +
                                   (service
                                        ? service->normalizedPhoneNumber(destination.destination)
                                        : destination.destination));
                }
                const int clientMessageId = int(row.clientMessageId);
                // A thread of nobody can never be delivered; sending it would only fail again.
                if (entries.isEmpty()) {
                    threadless.append(clientMessageId);
                    continue;
                }
                // Raised before send(), so that an answer that comes at once can lower it again
                // through countDown().
                setShouldKeepRunning(true);
                auto request = ApiRequest::apiRequestWithMethodName(kSendMessageMethod, this);
                QVariantMap &parameters = request->parameters();
                parameters.insert(u"source"_s, settings.teravoxPhoneNumber());
                parameters.insert(u"destinations"_s, entries.join(u','));
                parameters.insert(u"text"_s, row.text);
                addLocationParameters(parameters);
                // The row id is offset by the creation time of the database: row 12 with a
                // creation time of 1700000000 goes out as 1700000012. Equal row ids from databases
                // created at different times thus stay apart on the server.
                parameters.insert(u"client_message_id"_s,
                                  QString::number(clientMessageId + settings.dbCreationUnixTime()));
                // Entered before send(), because a callback that finds no entry ignores its
                // request. The raw pointer has to be taken before the request is moved away.
                m_inFlight.emplace(request.get(), clientMessageId);
                ++m_pendingSends;
                ++sent;
                requestOwner().send(std::move(request));
            }
        }
    }
    // Done after the scan has let go of its lock and connection, as each update opens a connection
    // of its own. The error status takes these rows out of the unsent set, so later passes do not
    // meet them again.
    for (int clientMessageId : threadless)
        updateStatusForClientMessageId(clientMessageId, KolvoMessage::MessageStatusError, nullptr);
    if (sent > 0)
        NotificationCenter::defaultCenter().postOnMainThread(kMessageSentNotification, nullptr, {},
                                                             false);
    report(failure);

    // Skipped when nothing was sent or every answer has already arrived.
    if (m_pendingSends > 0)
        runWhileShouldKeepRunning();
    // A cancelled pass aborts what is still out; each abort reports its cancellation here.
    while (!m_inFlight.empty()) {
        // Starts from the beginning each time, because the callback inside cancel() erases entries
        // and would invalidate a kept iterator.
        URLRequest *request = m_inFlight.begin()->first;
        request->cancel();
        // Covers a request whose cancel() made no callback. Its entry would otherwise stay and the
        // loop would never end.
        if (m_inFlight.count(request))
            finishRequest(request);
    }
    // Finished requests are destroyed only here, when none of their callbacks is still on the
    // stack.
    requestOwner().collectFinished();
    setShouldKeepRunning(false);
}

// Claims the request for the caller. The first callback gets the message id and a second one for
// the same request gets nothing, so no request is counted down twice.
std::optional<int> Sender::finishRequest(URLRequest *request)
{
    const auto found = m_inFlight.find(request);
    if (found == m_inFlight.end())
        return std::nullopt;
    const int clientMessageId = found->second;
    // The request itself is still inside its callback; the operation's owner destroys it later.
    m_inFlight.erase(found);
    return clientMessageId;
}

// With two requests out, the first answer takes the count from 2 to 1 and the wait goes on; the
// second takes it to 0 and ends it. The count is never left below zero.
void Sender::countDown()
{
    if (--m_pendingSends <= 0) {
        m_pendingSends = 0;
        setShouldKeepRunning(false);
    }
}

void Sender::requestDidFinishLoad(URLRequest *request)
{
    std::lock_guard guard(operationLock());
    // The requests in m_inFlight are made by ApiRequest::apiRequestWithMethodName(), which is what
    // allows this cast.
    auto *apiRequest = static_cast<ApiRequest *>(request);
    const std::optional<int> clientMessageId = finishRequest(request);
    if (!clientMessageId)
        return;
    if (apiRequest->methodName() == kSendMessageMethod) {
        const XMLResponse *response = apiRequest->xmlResponse();
        // A missing response becomes an empty map. That holds no server id, so the message ends up
        // with the error status.
        processResultsForClientMessageId(*clientMessageId,
                                         response ? response->rootObject() : QVariantMap());
    }
    // Comes after the results are processed, so the pass does not end before they have been
    // handled.
    countDown();
}

void Sender::didFailLoadWithError(URLRequest *request, const NetworkError & /*error*/)
{
    std::lock_guard guard(operationLock());
    const std::optional<int> clientMessageId = finishRequest(request);
    if (!clientMessageId)
        return;
    // The error status keeps the message out of later passes until resendMessage() sets it back to
    // unsent.
    updateStatusForClientMessageId(*clientMessageId, KolvoMessage::MessageStatusError, nullptr);
    countDown();
}

void Sender::requestDidCancelLoad(URLRequest *request)
{
    std::lock_guard guard(operationLock());
    // No status is written, so a cancelled message stays unsent and goes out again with a later
    // pass.
    if (finishRequest(request))
        countDown();
}

bool Sender::handledApiRequestError(ApiRequest *request, const ApiRequestError &error)
{
    if (request->methodName() != kSendMessageMethod)
        return false;
    // True for every send_message error but "inactive", which is matched in any letter case.
    return error.apiErrorCode().compare(u"inactive"_s, Qt::CaseInsensitive) != 0;
}

// Evens out the two shapes of the parsed response: several receivers form a list, a single one is
// a bare map and is returned as a list of one. Anything else gives an empty list.
QVariantList Sender::receiverObjects(const QVariantMap &element)
{
    const QVariant value = element.value(u"receiver"_s);
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (value.typeId() == QMetaType::QVariantMap)
        return {value};
    return {};
}

qint64 Sender::serverMessageIdFromSendMessageRootObject(const QVariantMap &rootObject)
{
    // An id that is missing or not a number reads as 0 and cannot win: ids 0, 41 and 40 give 41. A
    // result of 0 therefore means that no receiver had a usable id.
    qint64 largest = 0;
    for (const QVariant &receiver : receiverObjects(rootObject)) {
        const qint64 id =
            AppXMLResponse::textForKey(receiver.toMap(), u"server_message_id"_s).toLongLong();
        largest = std::max(largest, id);
    }
    return largest;
}

void Sender::processResultsForClientMessageId(int clientMessageId,
                                              const QVariantMap &withRootObject)
{
    const qint64 serverMessageId = serverMessageIdFromSendMessageRootObject(withRootObject);
    // Without a server id there is no sign that the server took the message, so it counts as
    // failed.
    if (serverMessageId == 0) {
        updateStatusForClientMessageId(clientMessageId, KolvoMessage::MessageStatusError, nullptr);
        return;
    }
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen()) {
        EngineHooks::reportSqliteError(connection.openResult(), connection.lastError());
        return;
    }
    // The server id goes into the row first, because the status update that follows looks the
    // message up by that id.
    const StoreResult<> accepted =
        MessageStore(connection.handle()).setServerMessageId(clientMessageId, serverMessageId);
    if (!accepted) {
        connection.close();
        report(accepted.error());
        return;
    }
    updateStatusesForServerMessageId(serverMessageId, clientMessageId,
                                     receiverObjects(withRootObject), connection.handle());
}

void Sender::postStatusChanged(int clientMessageId, int status)
{
    NotificationCenter::defaultCenter().postOnMainThread(
        kMessageStatusChangedNotification, nullptr,
        {{u"client_message_id"_s, clientMessageId}, {u"new_status"_s, status}}, false);
}

int Sender::updateStatusForClientMessageId(int clientMessageId, int withStatus, sqlite3 *withDb)
{
    SqliteConnection connection = SqliteConnection::borrowOrOpen(withDb);
    // Starts as the result of opening, so a failed open returns its own code. resendMessage()
    // relies on anything but SQLITE_OK meaning that the row was not updated.
    int result = connection.openResult();
    std::optional<StoreError> failure;
    if (!connection.isOpen()) {
        failure = StoreError::couldNotOpen(connection);
    } else {
        const StoreResult<> updated =
            MessageStore(connection.handle()).setStatus(clientMessageId, withStatus);
        result = updated.code();
        failure = updated.failure();
    }
    connection.close();
    report(failure);
    postStatusChanged(clientMessageId, withStatus);
    return result;
}

// Replaces the stored per-receiver statuses of a message with those in the response and derives
// the status of the message as a whole from them.
int Sender::updateStatusesForServerMessageId(qint64 serverMessageId, int withClientMessageId,
                                             const QVariantList &withReceiverObjects,
                                             sqlite3 *withDb)
{
    SqliteConnection connection = SqliteConnection::borrowOrOpen(withDb);
    if (!connection.isOpen()) {
        EngineHooks::reportSqliteError(connection.openResult(), connection.lastError());
        return connection.openResult();
    }
    sqlite3 *db = connection.handle();
    int overall = KolvoMessage::MessageStatusDelivered;
    int oldStatus = 0;
    // A lambda, so that each early return still passes the single close and report below.
    auto run = [&]() -> StoreResult<> {
        MessageStore store(db);
        const auto old = store.statusOfServerMessageId(serverMessageId);
        if (!old)
            return old.error();
        // No stored status reads as 0.
        oldStatus = old->value_or(0);

        // The old rows go first, so a receiver that is absent from the new response leaves no
        // outdated status behind.
        if (auto removed = store.deleteStatuses(serverMessageId); !removed)
            return removed;

        // Prepared before the receivers are read, as one statement for all of them.
        if (auto prepared = store.prepare({MessageStore::InsertStatus}); !prepared)
            return prepared;
        for (const QVariant &item : withReceiverObjects) {
            const QVariantMap receiver = item.toMap();
            const QString destination = AppXMLResponse::textForKey(receiver, u"destination"_s);
            const QString serviceText =
                AppXMLResponse::textForKey(receiver, u"destination_service_id"_s);
            const QString statusText = AppXMLResponse::textForKey(receiver, u"status"_s);
            if (destination.isNull() || serviceText.isNull() || statusText.isNull())
                continue;
            const int code = receiverStatusCode(receiver);
            if (code == KolvoMessage::MessageStatusUnknown)
                continue;
            // The last receiver that is not delivered decides: delivered, pending, error,
            // delivered gives error. This comes before the service and recipient checks, so a
            // receiver that gets no row of its own still counts towards the whole.
            if (code != KolvoMessage::MessageStatusDelivered)
                overall = code;
            const auto service = ChatServiceManager::sharedInstance().chatServiceByServiceIdText(
                serviceText.trimmed());
            if (!service)
                continue;
            // A missing or non-numeric value reads as 0, which leaves the recipient callable.
            const bool cannotCall =
                AppXMLResponse::textForKey(receiver, u"cannot_call"_s).toInt() != 0;
            const auto recipient = Recipient::findOrCreateRecipientWithPhoneNumber(
                destination, service, cannotCall, db);
            const int recipientId = recipient ? recipient->recipientIdWithDb(db) : 0;
            // A status row needs a recipient id, so a party that has none is passed over and the
            // others are still stored.
            if (recipientId == 0)
                continue;
            if (auto inserted = store.insertStatus(serverMessageId, recipientId, code); !inserted)
                return inserted;
        }

        return store.setStatusOfServerMessageId(serverMessageId, overall);
    };
    const StoreResult<> result = run();
    connection.close();
    report(result.failure());
    // Observers hear only of a real change; the status read at the start is kept for this
    // comparison.
    if (overall != oldStatus)
        postStatusChanged(withClientMessageId, overall);
    return result.code();
}

int Sender::receiverStatusCode(const QVariantMap &receiver)
{
    const int code = KolvoMessage::messageStatusFromStatusString(
        AppXMLResponse::textForKey(receiver, u"status"_s));
    // The server has the message; "unsent" from a receiver must not put it back in the send
    // queue.
    return code == KolvoMessage::MessageStatusUnsent ? int(KolvoMessage::MessageStatusPending)
                                                     : code;
}

// Applies the same "last one not delivered decides" rule as updateStatusesForServerMessageId()
// without touching the store, so a change to the rule belongs in both. Delivered and pending give
// pending; with no receiver to count, the result is delivered.
int Sender::overallStatusOfReceivers(const QVariantList &receiverObjects)
{
    int overall = KolvoMessage::MessageStatusDelivered;
    for (const QVariant &item : receiverObjects) {
        const QVariantMap receiver = item.toMap();
        if (AppXMLResponse::textForKey(receiver, u"destination"_s).isNull() ||
            AppXMLResponse::textForKey(receiver, u"destination_service_id"_s).isNull())
            continue;
        const int code = receiverStatusCode(receiver);
        if (code != KolvoMessage::MessageStatusUnknown &&
            code != KolvoMessage::MessageStatusDelivered)
            overall = code;
    }
    return overall;
}

void Sender::openUrl(const QString &url)
{
    // The URL is copied, since the caller's string may be gone when the block runs. The hooks are
    // looked up on the main thread, so the set bound at that moment is used.
    MainThread::post([url] { ScreenHooks::shared()->openURL(url); });
}
