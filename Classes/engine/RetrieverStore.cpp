// Retriever's storing of a "get_messages" reply: the classification of its messages, the store
// writes of each kind under the store's write lock (one transaction per message), and the last
// server message id. The request
// and its callbacks live in Retriever.cpp.
#include "Retriever.h"

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/MessageStore.h"
#include "Classes/engine/Recipient.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/ReversePhoneLookup.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/errors/KolvoError.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/store/SqliteTransaction.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Localizer.h"

#include <sqlite3.h>

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Server ids the user deleted whose deletion the server has not confirmed yet. A refetch from
// mark 0 sends them again; they must not come back.
StoreResult<QSet<qint64>> pendingDeletionIds(sqlite3 *db)
{
    const auto rows = MessageStore(db).deletedServerMessageIds();
    if (!rows)
        return rows.error();
    QSet<qint64> ids;
    for (const std::optional<qint64> &id : *rows) {
        if (id)
            ids.insert(*id);
    }
    return ids;
}

QString text(const QVariantMap &element, const QString &name)
{
    return AppXMLResponse::textForKey(element, name);
}

QVariantList listOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (value.typeId() == QMetaType::QVariantMap)
        return {value};
    return {};
}

// What an alert may say about a malformed message: never its text or numbers.
QString describe(const QVariantMap &message)
{
    const qint64 id = Retriever::serverMessageIdFromMessageObject(message);
    return id ? u"(server id %1)"_s.arg(id) : u"(no server id)"_s;
}

// Ends the transaction of one message's writes: committed when the message was kept, rolled back
// otherwise (a malformed message leaves no sender or thread rows behind, a failed one nothing at
// all).
std::optional<StoreError> endMessageTransaction(SqliteTransaction &transaction, bool keep)
{
    if (!keep) {
        transaction.rollback();
        return std::nullopt;
    }
    return transaction.commitResult().failure();
}

} // namespace

int Retriever::openThreadId()
{
    const ScreenHooks::TopScreen top = ScreenHooks::shared()->topScreen();
    return top.kind == ScreenHooks::TopScreenKind::Thread ? top.threadId : 0;
}

bool Retriever::isInbound(const QVariantMap &message)
{
    const QVariantList receivers = listOf(message.value(u"receiver"_s));
    if (receivers.size() != 1)
        return false;
    const QString destination = text(receivers.first().toMap(), u"destination"_s);
    return !KolvoAdditions::isBlank(destination) &&
           destination == Settings::sharedInstance().teravoxPhoneNumber();
}

bool Retriever::isOutbound(const QVariantMap &message)
{
    return text(message, u"source"_s) == Settings::sharedInstance().teravoxPhoneNumber() &&
           text(message, u"source_service_id"_s).toInt() == 0;
}

qint64 Retriever::serverMessageIdFromMessageObject(const QVariantMap &message)
{
    qint64 largest = 0;
    for (const QVariant &receiver : listOf(message.value(u"receiver"_s)))
        largest = std::max(largest, text(receiver.toMap(), u"server_message_id"_s).toLongLong());
    return largest;
}

int Retriever::prepareInboundStatementsWithDb(sqlite3 *db)
{
    m_statements.emplace(db);
    const int result = m_statements->prepareResult().code();
    if (result != SQLITE_OK)
        m_statements.reset();
    return result;
}

void Retriever::finalizeInboundStatementsWithDb(sqlite3 * /*db*/)
{
    m_statements.reset();
}

void Retriever::showMalformed(const QString &message)
{
    ErrorHandler::sharedInstance().showErrorWithNSError(0, KolvoError(0, message));
}

std::shared_ptr<ChatService> Retriever::chatServiceForIdText(const QString &serviceIdText)
{
    if (!m_passServices)
        return ChatServiceManager::sharedInstance().chatServiceByServiceIdText(serviceIdText);
    const auto found = m_passServices->constFind(serviceIdText);
    if (found != m_passServices->constEnd())
        return *found;
    auto service = ChatServiceManager::sharedInstance().chatServiceByServiceIdText(serviceIdText);
    m_passServices->insert(serviceIdText, service);
    return service;
}

void Retriever::processMessages(const QVariantMap &rootObject)
{
    auto lock = MessageStore::writeLock();
    m_numInboundProcessed = 0;
    m_numOutboundProcessed = 0;
    Settings &settings = Settings::sharedInstance();

    const QString isAway = text(rootObject, u"is_away"_s);
    if (isAway.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        settings.setAway(true);
    else if (isAway.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        settings.setAway(false);

    const QVariantList messages = listOf(rootObject.value(u"message"_s));
    if (!messages.isEmpty())
        ReversePhoneLookup::cancelAll();

    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen()) {
        const int code = connection.openResult();
        lock.unlock();
        EngineHooks::reportSqliteError(code, u"cannot open the message store"_s);
        return;
    }
    std::shared_ptr<Sender> sender = Sender::sender();
    if (sender->prepareToAddMessagesWithDb(connection.handle()) != SQLITE_OK ||
        prepareInboundStatementsWithDb(connection.handle()) != SQLITE_OK) {
        const int code = connection.lastErrorCode();
        const QString message = connection.lastError();
        sender->doneAddingMessagesWithDb(connection.handle());
        finalizeInboundStatementsWithDb(connection.handle());
        connection.close();
        lock.unlock();
        EngineHooks::reportSqliteError(code, message);
        return;
    }
    // Unreadable, the list would let messages the user deleted come back: the pass stores
    // nothing and leaves the mark where it is, so that the messages are fetched again.
    const StoreResult<QSet<qint64>> pendingDeletion =
        messages.isEmpty() ? StoreResult<QSet<qint64>>() : pendingDeletionIds(connection.handle());
    if (!pendingDeletion) {
        finalizeInboundStatementsWithDb(connection.handle());
        sender->doneAddingMessagesWithDb(connection.handle());
        connection.close();
        lock.unlock();
        m_lastOutcome = StoreOutcome::Failed;
        EngineHooks::reportSqliteError(pendingDeletion.error().code,
                                       pendingDeletion.error().message);
        return;
    }

    // The mark lives in memory during the pass: rewriting the settings file per message would
    // cost more than storing the message. It never passes a message of the reply that failed to
    // store, whatever order the reply lists them in.
    const qint64 markAtStart = settings.lastServerMessageId();
    qint64 storedMark = markAtStart;
    qint64 mark = markAtStart;
    bool markHeld = false;
    const auto writeMark = [&] {
        if (mark == storedMark)
            return;
        // Moved by someone else meanwhile (a refetch from 0 was asked for): that wins.
        if (settings.lastServerMessageId() == storedMark)
            settings.setLastServerMessageId(mark);
        storedMark = mark;
    };

    m_passServices.emplace();
    for (const QVariant &item : messages) {
        const QVariantMap message = item.toMap();
        if (const qint64 deletedId = serverMessageIdFromMessageObject(message);
            deletedId > 0 && pendingDeletion->contains(deletedId)) {
            if (!markHeld && deletedId > mark)
                mark = deletedId;
            continue;
        }
        const bool inbound = isInbound(message);
        if (!inbound && !isOutbound(message))
            continue;
        // Each message's writes (its sender, thread, row, statuses and the thread's unread
        // count) commit together or not at all: an interruption never leaves a message without
        // its count, and a failure leaves it to be fetched again.
        qint64 serverId = 0;
        SqliteTransaction transaction(connection);
        if (!transaction.isActive()) {
            m_lastOutcome = StoreOutcome::Failed;
            const StoreError begin = transaction.begun().error();
            EngineHooks::reportSqliteError(begin.code, begin.message);
        } else {
            serverId = inbound ? processInboundMessage(message, connection.handle())
                               : processOutboundMessage(message, connection.handle(), *sender);
            if (const auto failure = endMessageTransaction(transaction, lastStoreKept())) {
                m_lastOutcome = StoreOutcome::Failed;
                serverId = 0;
                EngineHooks::reportSqliteError(failure->code, failure->message);
            }
        }
        if (m_lastOutcome == StoreOutcome::Failed) {
            const qint64 failedId = serverMessageIdFromMessageObject(message);
            if (failedId > 0)
                mark = std::max(markAtStart, std::min(mark, failedId - 1));
            if (!markHeld) {
                markHeld = true;
                writeMark();
            }
        }
        if (serverId <= 0)
            continue;
        if (inbound)
            ++m_numInboundProcessed;
        else
            ++m_numOutboundProcessed;
        if (!markHeld && serverId > mark)
            mark = serverId;
    }
    m_passServices.reset();
    writeMark();

    finalizeInboundStatementsWithDb(connection.handle());
    sender->doneAddingMessagesWithDb(connection.handle());

    if (s_initialServerMessageId.load() > 0) {
        const int threadId =
            RetrieverHooks::shared()->threadForServerMessageId(s_initialServerMessageId.load());
        if (threadId > 0 &&
            ScreenHooks::shared()->topScreen().kind != ScreenHooks::TopScreenKind::ProductDetail)
            openUrl(u"tt://thread/%1"_s.arg(threadId));
    }
    connection.close();
}

qint64 Retriever::processInboundMessage(const QVariantMap &message, sqlite3 *withDb)
{
    if (withDb) {
        if (!m_statements) {
            m_lastOutcome = StoreOutcome::Failed;
            return 0;
        }
        return storeInboundMessage(message, withDb, *m_statements);
    }
    return storeInOwnTransaction(
        [&](SqliteConnection &connection, std::optional<StoreError> &failure) -> qint64 {
            ReceiveStatements statements(connection.handle());
            if (!statements.prepareResult()) {
                failure = statements.prepareResult().error();
                return 0;
            }
            return storeInboundMessage(message, connection.handle(), statements);
        });
}

qint64 Retriever::storeInOwnTransaction(const OwnTransactionWork &work)
{
    auto lock = MessageStore::writeLock();
    SqliteConnection connection = SqliteConnection::open();
    std::optional<StoreError> failure;
    qint64 serverId = 0;
    m_lastOutcome = StoreOutcome::Failed;
    if (!connection.isOpen()) {
        failure = StoreError::couldNotOpen(connection);
    } else {
        SqliteTransaction transaction(connection);
        if (!transaction.isActive()) {
            failure = transaction.begun().error();
        } else {
            serverId = work(connection, failure);
            if (!failure)
                failure = endMessageTransaction(transaction, lastStoreKept());
            if (failure || m_lastOutcome == StoreOutcome::Failed)
                serverId = 0;
        }
    }
    connection.close();
    lock.unlock();
    if (failure) {
        m_lastOutcome = StoreOutcome::Failed;
        EngineHooks::reportSqliteError(failure->code, failure->message);
    }
    return serverId;
}

qint64 Retriever::storeInboundMessage(const QVariantMap &message, sqlite3 * /*withDb*/,
                                      ReceiveStatements &statements)
{
    m_lastOutcome = StoreOutcome::Skipped;
    const QString serviceText = text(message, u"source_service_id"_s);
    if (KolvoAdditions::isBlank(serviceText))
        return 0;
    const auto service = chatServiceForIdText(serviceText.trimmed());
    if (!service)
        return 0;
    const int serviceId = service->serviceId();
    const QString source = text(message, u"source"_s);
    if (KolvoAdditions::isBlank(source))
        return 0;
    const QString destination = serviceId == 0 ? service->normalizedPhoneNumber(source) : source;

    auto sqlFailure = [this](const StoreError &error) {
        m_lastOutcome = StoreOutcome::Failed;
        EngineHooks::reportSqliteError(error.code, error.message);
    };
    const auto sender = statements.findSender(destination, serviceId);
    if (!sender) {
        sqlFailure(sender.error());
        return 0;
    }
    qint64 recipientId = sender->value_or(0);
    if (!*sender) {
        const auto inserted = statements.insertSender(destination, serviceId,
                                                      text(message, u"cannot_call"_s).toInt());
        if (!inserted) {
            sqlFailure(inserted.error());
            return 0;
        }
        recipientId = *inserted;
    }
    if (recipientId == 0) {
        // The store gave no row for the sender: the message waits for a later pass.
        m_lastOutcome = StoreOutcome::Failed;
        showMalformed(Localizer::format(
            u"Could not find or allocate recipient id for source of inbound message source %@"_s,
            {source}));
        return 0;
    }

    const QString timeStamp = text(message, u"time_stamp"_s);
    // An unreadable time would store a message that sorts nowhere.
    if (KolvoAdditions::isBlank(timeStamp) ||
        !KolvoAdditions::dateFromKolvoTimestamp(timeStamp.trimmed()).isValid()) {
        showMalformed(Localizer::format(
            u"Malformed inbound message, missing or malformed 'time_stamp' attribute %@"_s,
            {describe(message)}));
        return 0;
    }
    const QString body =
        XMLResponse::textOfElement(AppXMLResponse::elementForKey(message, u"text"_s));
    const QVariantMap receiver = listOf(message.value(u"receiver"_s)).value(0).toMap();
    const QString idText = text(receiver, u"server_message_id"_s);
    if (KolvoAdditions::isBlank(idText)) {
        showMalformed(Localizer::format(u"Malformed inbound message, missing message_id: %@"_s,
                                        {describe(message)}));
        return 0;
    }
    bool numeric = false;
    const qint64 serverId = idText.trimmed().toLongLong(&numeric);
    if (!numeric || serverId <= 0) {
        showMalformed(Localizer::format(u"Malformed inbound message, missing message_id: %@"_s,
                                        {describe(message)}));
        return 0;
    }

    const auto thread = statements.findThread(recipientId);
    if (!thread) {
        sqlFailure(thread.error());
        return 0;
    }
    qint64 threadId = thread->value_or(0);
    if (!*thread) {
        const auto inserted = statements.insertThread(recipientId);
        if (!inserted) {
            sqlFailure(inserted.error());
            return 0;
        }
        threadId = *inserted;
        if (const auto member = statements.insertThreadRecipient(threadId, recipientId); !member) {
            sqlFailure(member.error());
            return 0;
        }
    }

    const bool system = text(message, u"system"_s).compare(u"true"_s, Qt::CaseInsensitive) == 0;
    if (const auto stored =
            statements.insertMessage(serverId, threadId, timeStamp, body, system ? 2 : 1);
        !stored) {
        // Already stored: the server sent again what the device holds.
        if (stored.error().isDuplicate()) {
            m_lastOutcome = StoreOutcome::AlreadyStored;
            return serverId;
        }
        sqlFailure(stored.error());
        return 0;
    }
    if (text(message, u"is_new"_s) == u"True"_s && openThreadId() != threadId) {
        // The count belongs to the message: when it cannot be raised, neither is kept and the
        // message is fetched again.
        if (const auto counted = statements.incrementUnreadCount(threadId); !counted) {
            sqlFailure(counted.error());
            return 0;
        }
    }
    m_lastOutcome = StoreOutcome::Stored;
    return serverId;
}

qint64 Retriever::processOutboundMessage(const QVariantMap &message, sqlite3 *withDb,
                                         Sender &withSender)
{
    if (withDb)
        return storeOutboundMessage(message, withDb, withSender);
    return storeInOwnTransaction(
        [&](SqliteConnection &connection, std::optional<StoreError> &failure) -> qint64 {
            if (const int prepared = withSender.prepareToAddMessagesWithDb(connection.handle());
                prepared != SQLITE_OK) {
                failure = StoreError::of(connection.handle(), prepared);
                return 0;
            }
            const qint64 serverId = storeOutboundMessage(message, connection.handle(), withSender);
            withSender.doneAddingMessagesWithDb(connection.handle());
            return serverId;
        });
}

qint64 Retriever::storeOutboundMessage(const QVariantMap &message, sqlite3 *withDb,
                                       Sender &withSender)
{
    m_lastOutcome = StoreOutcome::Skipped;
    const qint64 serverId = serverMessageIdFromMessageObject(message);
    const QVariantList receivers = listOf(message.value(u"receiver"_s));
    Recipient::List recipients;
    QStringList seen;
    for (const QVariant &item : receivers) {
        const QVariantMap receiver = item.toMap();
        const QString serviceText = text(receiver, u"destination_service_id"_s);
        if (KolvoAdditions::isBlank(serviceText))
            continue;
        const auto service = chatServiceForIdText(serviceText.trimmed());
        if (!service)
            return serverId;
        const QString destination = text(receiver, u"destination"_s);
        if (seen.contains(destination))
            continue;
        seen.append(destination);
        recipients.append(Recipient::findOrCreateRecipientWithPhoneNumber(
            destination, service, text(receiver, u"cannot_call"_s).toInt() != 0, withDb));
    }

    const QString body =
        XMLResponse::textOfElement(AppXMLResponse::elementForKey(message, u"text"_s));
    if (KolvoAdditions::isBlank(body)) {
        showMalformed(u"Malformed outbound message - missing text node"_s);
        return serverId;
    }
    const QString timeStamp = text(message, u"time_stamp"_s);
    const QDateTime time = KolvoAdditions::dateFromKolvoTimestamp(timeStamp.trimmed());
    if (KolvoAdditions::isBlank(timeStamp) || !time.isValid()) {
        showMalformed(u"Malformedout bound message - missing time_stamp attribute"_s);
        return serverId;
    }

    auto kolvoMessage = std::make_shared<KolvoMessage>();
    kolvoMessage->setServerMessageId(serverId);
    kolvoMessage->setRecipients(recipients);
    kolvoMessage->setText(body);
    kolvoMessage->setTimeStamp(time);
    // Without any usable receiver there is no thread to store it in, now or later.
    if (recipients.isEmpty())
        return serverId;
    // Written with its final status at once, so that no failure can leave it "unsent" for the
    // send pass to send a second time.
    const int finalStatus = Sender::overallStatusOfReceivers(receivers);
    int clientMessageId = withSender.addMessageWithStatus(kolvoMessage, withDb, true, finalStatus);
    // A failed write, or recipients that could not be stored or threaded, leaves the message
    // to be fetched again.
    if (withSender.lastAddFailed() || kolvoMessage->threadId() == 0) {
        m_lastOutcome = StoreOutcome::Failed;
        return 0;
    }
    if (clientMessageId != 0) {
        m_lastOutcome = StoreOutcome::Stored;
        RetrieverHooks::shared()->updateMessageCountsForItemWithThreadId(kolvoMessage->threadId(),
                                                                         withDb);
        // The row never held "unsent": the screens learn its status here, as they would have
        // from the change away from unsent.
        Sender::postStatusChanged(clientMessageId, finalStatus);
    } else {
        // Stored before (a refetch): its receivers' statuses are refreshed all the same.
        const auto stored = MessageStore(withDb).clientMessageIdOfServerMessageId(serverId);
        if (!stored) {
            m_lastOutcome = StoreOutcome::Failed;
            EngineHooks::reportSqliteError(stored.error().code, stored.error().message);
            return 0;
        }
        m_lastOutcome = StoreOutcome::AlreadyStored;
        clientMessageId = int(stored->value_or(0));
    }
    // Reported inside; busy and locked stay silent there. Statuses that could not be written
    // leave the message to be fetched again, which writes them anew.
    if (Sender::updateStatusesForServerMessageId(serverId, clientMessageId, receivers, withDb) !=
        SQLITE_OK)
        m_lastOutcome = StoreOutcome::Failed;
    return serverId;
}
