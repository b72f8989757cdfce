#include "Sender.h"

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/LocationParameters.h"
#include "Classes/engine/MessageStore.h"
#include "Classes/engine/ReversePhoneLookup.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/shell/ApiRequest.h"
#include "Classes/shell/ApiRequestError.h"
#include "Classes/shell/AppXMLResponse.h"
#include "Classes/shell/Settings.h"
#include "Classes/shell/SqliteConnection.h"
#include "Classes/shell/SqliteStatement.h"
#include "Classes/shell/SqliteTransaction.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

const QString Sender::kMessageAddedNotification = u"sender_message_added_notitification"_s;
const QString Sender::kMessageSentNotification = u"sender_message_sent_notification"_s;
const QString Sender::kMessageStatusChangedNotification =
    u"sender_message_status_changed_notification"_s;
const QString Sender::kSendMessageMethod = u"send_message"_s;

namespace {

struct SqlFailure
{
    int code = 0;
    QString message;
};

SqlFailure failureOf(sqlite3 *db, int code)
{
    return {code, db ? QString::fromUtf8(sqlite3_errmsg(db)) : u"not open"_s};
}

void report(const std::optional<SqlFailure> &failure)
{
    if (failure)
        EngineHooks::reportSqliteError(failure->code, failure->message);
}

} // namespace

std::shared_ptr<Sender> Sender::sender()
{
    return std::shared_ptr<Sender>(new Sender());
}

Sender::~Sender()
{
    if (m_addStatement)
        sqlite3_finalize(m_addStatement);
}

int Sender::prepareToAddMessagesWithDb(sqlite3 *db)
{
    auto lock = MessageStore::writeLock();
    if (m_addStatement) {
        sqlite3_finalize(m_addStatement);
        m_addStatement = nullptr;
    }
    m_addStatementDb = db;
    return sqlite3_prepare_v2(db, MessageStore::kInsertSentMessageSql, -1, &m_addStatement,
                              nullptr);
}

int Sender::doneAddingMessagesWithDb(sqlite3 * /*db*/)
{
    auto lock = MessageStore::writeLock();
    const int result = m_addStatement ? sqlite3_finalize(m_addStatement) : SQLITE_OK;
    m_addStatement = nullptr;
    m_addStatementDb = nullptr;
    return result;
}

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
        const int id = recipient ? recipient->recipientIdWithDb(connection.handle()) : 0;
        // A recipient without a row would make a thread of nobody (or of "0").
        if (id == 0)
            return 0;
        ids.append(id);
    }
    if (ids.isEmpty())
        return 0;

    std::optional<SqliteTransaction> transaction;
    if (!withDb)
        transaction.emplace(connection);
    qint64 threadId = 0;
    const int result = MessageStore::findOrCreateThread(connection.handle(), ids, &threadId);
    std::optional<SqlFailure> failure;
    if (result != SQLITE_OK) {
        failure = failureOf(connection.handle(), result);
        threadId = 0;
    } else if (transaction && transaction->commit() != SQLITE_OK) {
        failure = failureOf(connection.handle(), connection.lastErrorCode());
        threadId = 0;
    }
    transaction.reset();
    connection.close();
    lock.unlock();
    report(failure);
    return int(threadId);
}

int Sender::addMessage(const std::shared_ptr<KolvoMessage> &message, sqlite3 *withDb,
                       bool isRetriever)
{
    return addMessageWithStatus(message, withDb, isRetriever, KolvoMessage::MessageStatusUnsent);
}

int Sender::addMessageWithStatus(const std::shared_ptr<KolvoMessage> &message, sqlite3 *withDb,
                                 bool isRetriever, int status)
{
    auto lock = MessageStore::writeLock();
    SqliteConnection connection = SqliteConnection::borrowOrOpen(withDb);
    std::optional<SqlFailure> failure;
    if (!connection.isOpen()) {
        lock.unlock();
        EngineHooks::reportSqliteError(connection.openResult(), connection.lastError());
        return 0;
    }
    if (!withDb) {
        const int prepared = prepareToAddMessagesWithDb(connection.handle());
        if (prepared != SQLITE_OK) {
            failure = failureOf(connection.handle(), prepared);
            doneAddingMessagesWithDb(connection.handle());
            connection.close();
            lock.unlock();
            report(failure);
            return 0;
        }
    }

    message->setClientMessageId(0);
    m_lastAddFailed = false;
    const int threadId = findOrCreateThread(message->recipients(), connection.handle());
    message->setThreadId(threadId);
    if (threadId != 0 && m_addStatement) {
        sqlite3_reset(m_addStatement);
        sqlite3_clear_bindings(m_addStatement);
        sqlite3_bind_int(m_addStatement, 1, threadId);
        const QByteArray timeStamp = message->timeStampString().toUtf8();
        sqlite3_bind_text(m_addStatement, 2, timeStamp.constData(), int(timeStamp.size()),
                          SQLITE_TRANSIENT);
        const QString text = message->text();
        const QByteArray textBytes = text.toUtf8();
        if (text.isNull())
            sqlite3_bind_null(m_addStatement, 3);
        else
            sqlite3_bind_text(m_addStatement, 3, textBytes.constData(), int(textBytes.size()),
                              SQLITE_TRANSIENT);
        if (message->serverMessageId() == 0)
            sqlite3_bind_null(m_addStatement, 4);
        else
            sqlite3_bind_int64(m_addStatement, 4, message->serverMessageId());
        sqlite3_bind_int(m_addStatement, 5, status);
        const int stepped = sqlite3_step(m_addStatement);
        if (stepped == SQLITE_DONE) {
            message->setClientMessageId(int(sqlite3_last_insert_rowid(connection.handle())));
            message->setStatus(status);
        } else if (sqlite3_extended_errcode(connection.handle()) != SQLITE_CONSTRAINT_UNIQUE) {
            failure = failureOf(connection.handle(), stepped);
            m_lastAddFailed = true;
        }
        sqlite3_reset(m_addStatement);
    } else if (threadId != 0) {
        failure = SqlFailure{SQLITE_MISUSE, u"insert statement not prepared"_s};
        m_lastAddFailed = true;
    }

    if (!withDb) {
        doneAddingMessagesWithDb(connection.handle());
        connection.close();
    }
    lock.unlock();
    report(failure);

    const int clientMessageId = message->clientMessageId();
    if (clientMessageId != 0) {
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

void Sender::sendUnsentMessagesWithDb(sqlite3 *db)
{
    Settings &settings = Settings::sharedInstance();
    if (settings.teravoxAuthToken().isEmpty() || settings.teravoxPhoneNumber().isEmpty() ||
        settings.encodedPushNotificationToken().isEmpty())
        return;

    std::lock_guard operationGuard(operationLock());
    m_pendingSends = 0;
    std::optional<SqlFailure> failure;
    QList<int> threadless;
    int sent = 0;
    {
        auto lock = MessageStore::writeLock();
        SqliteConnection connection = SqliteConnection::borrowOrOpen(db);
        if (!connection.isOpen()) {
            failure = SqlFailure{connection.openResult(), connection.lastError()};
        } else {
            std::vector<Unsent> unsent;
            SqliteStatement select(connection,
                                   QString::fromUtf8(MessageStore::kSelectMessagesWithStatusSql));
            if (!select.isValid()) {
                failure = failureOf(connection.handle(), select.prepareResult());
            } else {
                select.bind(1, int(KolvoMessage::MessageStatusUnsent));
                int stepped = SQLITE_ROW;
                while ((stepped = select.step()) == SQLITE_ROW)
                    unsent.push_back(
                        {select.columnInt(0), select.columnInt(1), select.columnText(2)});
                if (stepped != SQLITE_DONE)
                    failure = failureOf(connection.handle(), stepped);
            }
            SqliteStatement destinations(
                connection, QString::fromUtf8(MessageStore::kSelectThreadDestinationsSql));
            if (!failure && !destinations.isValid())
                failure = failureOf(connection.handle(), destinations.prepareResult());
            for (const Unsent &row : unsent) {
                if (failure)
                    break;
                ReversePhoneLookup::cancelAll();
                destinations.reset();
                destinations.bind(1, row.threadId);
                QStringList entries;
                int stepped = SQLITE_ROW;
                while ((stepped = destinations.step()) == SQLITE_ROW) {
                    const int serviceId = destinations.columnInt(1);
                    const auto service =
                        ChatServiceManager::sharedInstance().chatServiceByServiceId(serviceId);
                    entries.append(QString::number(serviceId) + u'/' +
                                   (service
                                        ? service->normalizedPhoneNumber(destinations.columnText(0))
                                        : destinations.columnText(0)));
                }
                if (stepped != SQLITE_DONE) {
                    failure = failureOf(connection.handle(), stepped);
                    break;
                }
                // A thread of nobody can never be delivered; sending it would only fail again.
                if (entries.isEmpty()) {
                    threadless.append(row.clientMessageId);
                    continue;
                }
                setShouldKeepRunning(true);
                auto request = ApiRequest::apiRequestWithMethodName(kSendMessageMethod, this);
                QVariantMap &parameters = request->parameters();
                parameters.insert(u"source"_s, settings.teravoxPhoneNumber());
                parameters.insert(u"destinations"_s, entries.join(u','));
                parameters.insert(u"text"_s, row.text);
                addLocationParameters(parameters);
                parameters.insert(
                    u"client_message_id"_s,
                    QString::number(row.clientMessageId + settings.dbCreationUnixTime()));
                m_inFlight.emplace(request.get(), row.clientMessageId);
                ++m_pendingSends;
                ++sent;
                requestOwner().send(std::move(request));
            }
        }
    }
    for (int clientMessageId : threadless)
        updateStatusForClientMessageId(clientMessageId, KolvoMessage::MessageStatusError, nullptr);
    if (sent > 0)
        NotificationCenter::defaultCenter().postOnMainThread(kMessageSentNotification, nullptr, {},
                                                             false);
    report(failure);

    if (m_pendingSends > 0)
        runWhileShouldKeepRunning();
    // A cancelled pass aborts what is still out; each abort reports its cancellation here.
    while (!m_inFlight.empty()) {
        URLRequest *request = m_inFlight.begin()->first;
        request->cancel();
        if (m_inFlight.count(request))
            finishRequest(request);
    }
    requestOwner().collectFinished();
    setShouldKeepRunning(false);
}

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
    auto *apiRequest = static_cast<ApiRequest *>(request);
    const std::optional<int> clientMessageId = finishRequest(request);
    if (!clientMessageId)
        return;
    if (apiRequest->methodName() == kSendMessageMethod) {
        const XMLResponse *response = apiRequest->xmlResponse();
        processResultsForClientMessageId(*clientMessageId,
                                         response ? response->rootObject() : QVariantMap());
    }
    countDown();
}

void Sender::didFailLoadWithError(URLRequest *request, const NetworkError & /*error*/)
{
    std::lock_guard guard(operationLock());
    const std::optional<int> clientMessageId = finishRequest(request);
    if (!clientMessageId)
        return;
    updateStatusForClientMessageId(*clientMessageId, KolvoMessage::MessageStatusError, nullptr);
    countDown();
}

void Sender::requestDidCancelLoad(URLRequest *request)
{
    std::lock_guard guard(operationLock());
    if (finishRequest(request))
        countDown();
}

bool Sender::handledApiRequestError(ApiRequest *request, const ApiRequestError &error)
{
    if (request->methodName() != kSendMessageMethod)
        return false;
    return error.apiErrorCode().compare(u"inactive"_s, Qt::CaseInsensitive) != 0;
}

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
    if (serverMessageId == 0) {
        updateStatusForClientMessageId(clientMessageId, KolvoMessage::MessageStatusError, nullptr);
        return;
    }
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen()) {
        EngineHooks::reportSqliteError(connection.openResult(), connection.lastError());
        return;
    }
    SqliteStatement update(connection, QString::fromUtf8(MessageStore::kUpdateServerMessageIdSql));
    int result = update.prepareResult();
    if (update.isValid()) {
        update.bind(1, serverMessageId);
        update.bind(2, clientMessageId);
        result = update.step();
    }
    if (result != SQLITE_DONE) {
        const SqlFailure failure = failureOf(connection.handle(), result);
        connection.close();
        report(failure);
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
    int result = connection.openResult();
    std::optional<SqlFailure> failure;
    if (!connection.isOpen()) {
        failure = SqlFailure{result, connection.lastError()};
    } else {
        SqliteStatement update(connection,
                               QString::fromUtf8(MessageStore::kUpdateStatusByClientMessageIdSql));
        result = update.prepareResult();
        if (update.isValid()) {
            update.bind(1, withStatus);
            update.bind(2, clientMessageId);
            result = update.step();
            if (result == SQLITE_DONE)
                result = SQLITE_OK;
        }
        if (result != SQLITE_OK)
            failure = failureOf(connection.handle(), result);
    }
    connection.close();
    report(failure);
    postStatusChanged(clientMessageId, withStatus);
    return result;
}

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
    int result = SQLITE_OK;
    auto run = [&]() -> int {
        SqliteStatement select(connection,
                               QString::fromUtf8(MessageStore::kSelectStatusByServerMessageIdSql));
        if (!select.isValid())
            return select.prepareResult();
        select.bind(1, serverMessageId);
        int stepped = select.step();
        if (stepped == SQLITE_ROW)
            oldStatus = select.columnInt(0);
        else if (stepped != SQLITE_DONE)
            return stepped;

        SqliteStatement remove(connection, QString::fromUtf8(MessageStore::kDeleteStatusesSql));
        if (!remove.isValid())
            return remove.prepareResult();
        remove.bind(1, serverMessageId);
        if ((stepped = remove.step()) != SQLITE_DONE)
            return stepped;

        SqliteStatement insert(connection, QString::fromUtf8(MessageStore::kInsertStatusSql));
        if (!insert.isValid())
            return insert.prepareResult();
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
            if (code != KolvoMessage::MessageStatusDelivered)
                overall = code;
            const auto service = ChatServiceManager::sharedInstance().chatServiceByServiceIdText(
                serviceText.trimmed());
            if (!service)
                continue;
            const bool cannotCall =
                AppXMLResponse::textForKey(receiver, u"cannot_call"_s).toInt() != 0;
            const auto recipient = Recipient::findOrCreateRecipientWithPhoneNumber(
                destination, service, cannotCall, db);
            const int recipientId = recipient ? recipient->recipientIdWithDb(db) : 0;
            if (recipientId == 0)
                continue;
            insert.reset();
            insert.bind(1, serverMessageId);
            insert.bind(2, recipientId);
            insert.bind(3, code);
            if ((stepped = insert.step()) != SQLITE_DONE)
                return stepped;
        }

        SqliteStatement update(connection,
                               QString::fromUtf8(MessageStore::kUpdateStatusByServerMessageIdSql));
        if (!update.isValid())
            return update.prepareResult();
        update.bind(1, overall);
        update.bind(2, serverMessageId);
        if ((stepped = update.step()) != SQLITE_DONE)
            return stepped;
        return SQLITE_OK;
    };
    result = run();
    std::optional<SqlFailure> failure;
    if (result != SQLITE_OK)
        failure = failureOf(db, result);
    connection.close();
    report(failure);
    if (overall != oldStatus)
        postStatusChanged(withClientMessageId, overall);
    return result;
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
    MainThread::post([url] { ScreenHooks::shared()->openURL(url); });
}
