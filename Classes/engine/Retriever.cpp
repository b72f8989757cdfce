#include "Retriever.h"

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/LocationParameters.h"
#include "Classes/engine/MessageStore.h"
#include "Classes/engine/Recipient.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/ReversePhoneLookup.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/ApiRequest.h"
#include "Classes/shell/ApiRequestError.h"
#include "Classes/shell/AppXMLResponse.h"
#include "Classes/shell/ErrorHandler.h"
#include "Classes/shell/KolvoAdditions.h"
#include "Classes/shell/KolvoError.h"
#include "Classes/shell/Settings.h"
#include "Classes/shell/SqliteConnection.h"
#include "Classes/shell/SqliteStatement.h"
#include "Classes/shell/SqliteTransaction.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/SoundPlayer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Navigator.h"

#include <QLocale>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

const QString Retriever::kGetMessagesMethod = u"get_messages"_s;
const QString Retriever::kDidStartLoadNotification = u"retriever_did_start_load"_s;
const QString Retriever::kDidFinishLoadNotification = u"retriever_did_finish_load"_s;
const QString Retriever::kGotMessagesNotification = u"retriever_got_messages"_s;
const QString Retriever::kMessageCountKey = u"message_count"_s;

std::atomic<qint64> Retriever::s_initialServerMessageId{0};

namespace {

const QString kThreadScreenClass = u"BubbleController"_s;
const QString kProductDetailClass = u"ProductDetailController"_s;

QString text(const QVariantMap &element, const QString &name)
{
    return AppXMLResponse::textForKey(element, name);
}

bool isBlank(const QString &value)
{
    return value.trimmed().isEmpty();
}

QVariantList listOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (value.typeId() == QMetaType::QVariantMap)
        return {value};
    return {};
}

// The thread screen's thread when it is on top, else 0.
int openThreadId()
{
    const ScreenSnapshot top = Navigator::sharedInstance().topScreenSnapshot();
    if (!top.isMemberOfClass(kThreadScreenClass))
        return 0;
    return top.fields.value(u"threadId"_s).toInt();
}

// What an alert may say about a malformed message: never its text or numbers.
QString describe(const QVariantMap &message)
{
    const qint64 id = Retriever::serverMessageIdFromMessageObject(message);
    return id ? u"(server id %1)"_s.arg(id) : u"(no server id)"_s;
}

void postOnMain(const QString &name, const QVariantMap &userInfo = {})
{
    NotificationCenter::defaultCenter().postOnMainThread(name, nullptr, userInfo, false);
}

struct SqlFailure
{
    int code = 0;
    QString message;
};

// Ends the transaction of a message stored on a connection of its own: committed when the
// message was kept, rolled back otherwise (a malformed message leaves no sender or thread rows
// behind, a failed one nothing at all).
std::optional<SqlFailure> endOwnTransaction(SqliteTransaction &transaction,
                                            const SqliteConnection &connection, bool keep)
{
    if (!keep) {
        transaction.rollback();
        return std::nullopt;
    }
    if (transaction.commit() == SQLITE_OK)
        return std::nullopt;
    return SqlFailure{connection.lastErrorCode(), connection.lastError()};
}

// The local id of a message stored under `serverMessageId`; nothing when the lookup failed.
std::optional<int> storedClientMessageId(sqlite3 *db, qint64 serverMessageId)
{
    SqliteStatement select(db, QString::fromLatin1(MessageStore::kSelectClientMessageIdSql));
    if (!select.isValid())
        return std::nullopt;
    select.bind(1, serverMessageId);
    const int result = select.step();
    if (result == SQLITE_ROW)
        return select.columnInt(0);
    return result == SQLITE_DONE ? std::optional<int>(0) : std::nullopt;
}

} // namespace

std::shared_ptr<Retriever> Retriever::retriever()
{
    return std::shared_ptr<Retriever>(new Retriever());
}

Retriever::~Retriever() = default;

bool Retriever::addToQueue(bool force)
{
    return addToQueueCountingKind<Retriever>(force);
}

void Retriever::setInitialServerMessageId(qint64 serverMessageId)
{
    Navigator::sharedInstance().openURL(u"tt://header"_s);
    s_initialServerMessageId.store(serverMessageId);
}

qint64 Retriever::initialServerMessageId()
{
    return s_initialServerMessageId.load();
}

void Retriever::main()
{
    retrieveMessages();
}

void Retriever::retrieveMessages()
{
    const Settings &settings = Settings::sharedInstance();
    if (settings.teravoxAuthToken().isEmpty() || settings.teravoxPhoneNumber().isEmpty() ||
        settings.encodedPushNotificationToken().isEmpty() || !settings.tAndCAccepted() ||
        checkAway())
        return;
    m_finishPosted = false;
    performRequest([this]() -> std::unique_ptr<URLRequest> {
        postOnMain(kDidStartLoadNotification);
        auto request = ApiRequest::apiRequestWithMethodName(kGetMessagesMethod, this);
        request->parameters().insert(
            u"since_id"_s, QString::number(Settings::sharedInstance().lastServerMessageId()));
        addLocationParameters(request->parameters());
        request->execute();
        return request;
    });
    // A failed or cancelled load still ends the screens' loading state.
    if (!m_finishPosted)
        finishPass(0);
}

void Retriever::finishPass(int messageCount)
{
    m_finishPosted = true;
    postOnMain(kDidFinishLoadNotification, {{kMessageCountKey, messageCount}});
}

bool Retriever::checkAway()
{
    Settings &settings = Settings::sharedInstance();
    if (!settings.away())
        return false;
    const QString until = settings.awayUntil().trimmed();
    if (!until.isEmpty() && !settings.awayDurationChanged()) {
        QDateTime end = QLocale::c().toDateTime(until, u"M/d/yyyy HH:mm:ss"_s);
        if (end.isValid()) {
            end.setTimeZone(QTimeZone::utc());
            if (!checkAwayUntil(end))
                settings.setAway(false);
        }
    }
    return settings.away();
}

bool Retriever::checkAwayUntil(const QDateTime &date)
{
    return QDateTime::currentDateTimeUtc() <= date;
}

QDateTime Retriever::convertToUTC(const QDateTime &date)
{
    const int offset = QTimeZone::systemTimeZone().offsetFromUtc(date);
    return date.addSecs(-offset);
}

bool Retriever::isInbound(const QVariantMap &message)
{
    const QVariantList receivers = listOf(message.value(u"receiver"_s));
    if (receivers.size() != 1)
        return false;
    const QString destination = text(receivers.first().toMap(), u"destination"_s);
    return !isBlank(destination) && destination == Settings::sharedInstance().teravoxPhoneNumber();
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
    const int result = m_statements->prepareResult();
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

    // The mark lives in memory during the pass: rewriting the settings file per message would
    // cost more than storing the message. It only ever names a message that is stored, with
    // every message before it in the reply stored too.
    qint64 storedMark = settings.lastServerMessageId();
    qint64 mark = storedMark;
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
        qint64 serverId = 0;
        bool inbound = false;
        if (isInbound(message)) {
            inbound = true;
            serverId = processInboundMessage(message, connection.handle());
        } else if (isOutbound(message)) {
            serverId = processOutboundMessage(message, connection.handle(), *sender);
        } else {
            continue;
        }
        if (m_lastOutcome == StoreOutcome::Failed && !markHeld) {
            markHeld = true;
            writeMark();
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
            !Navigator::sharedInstance().topScreenSnapshot().isMemberOfClass(kProductDetailClass))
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
    auto lock = MessageStore::writeLock();
    SqliteConnection connection = SqliteConnection::open();
    std::optional<SqlFailure> failure;
    qint64 serverId = 0;
    m_lastOutcome = StoreOutcome::Failed;
    if (!connection.isOpen()) {
        failure = SqlFailure{connection.openResult(), connection.lastError()};
    } else {
        SqliteTransaction transaction(connection);
        if (!transaction.isActive()) {
            failure = SqlFailure{transaction.beginResult(), connection.lastError()};
        } else {
            ReceiveStatements statements(connection.handle());
            if (statements.prepareResult() != SQLITE_OK) {
                failure = SqlFailure{statements.prepareResult(), connection.lastError()};
            } else {
                serverId = storeInboundMessage(message, connection.handle(), statements);
                failure = endOwnTransaction(transaction, connection, lastStoreKept());
                if (failure || m_lastOutcome == StoreOutcome::Failed)
                    serverId = 0;
            }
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
qint64 Retriever::storeInboundMessage(const QVariantMap &message, sqlite3 *withDb,
                                      ReceiveStatements &statements)
{
    m_lastOutcome = StoreOutcome::Skipped;
    const QString serviceText = text(message, u"source_service_id"_s);
    if (isBlank(serviceText))
        return 0;
    const auto service = chatServiceForIdText(serviceText.trimmed());
    if (!service)
        return 0;
    const int serviceId = service->serviceId();
    const QString source = text(message, u"source"_s);
    if (isBlank(source))
        return 0;
    const QString destination = serviceId == 0 ? service->normalizedPhoneNumber(source) : source;

    auto sqlFailure = [this, withDb](int code) {
        m_lastOutcome = StoreOutcome::Failed;
        EngineHooks::reportSqliteError(code, QString::fromUtf8(sqlite3_errmsg(withDb)));
    };
    qint64 recipientId = 0;
    int result = statements.findSender(destination, serviceId, &recipientId);
    if (result == SQLITE_DONE) {
        result = statements.insertSender(destination, serviceId,
                                         text(message, u"cannot_call"_s).toInt(), &recipientId);
    }
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        sqlFailure(result);
        return 0;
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
    if (isBlank(timeStamp) ||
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
    if (isBlank(idText)) {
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

    qint64 threadId = 0;
    result = statements.findThread(recipientId, &threadId);
    if (result == SQLITE_DONE) {
        result = statements.insertThread(recipientId, &threadId);
        if (result == SQLITE_DONE)
            result = statements.insertThreadRecipient(threadId, recipientId);
    }
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        sqlFailure(result);
        return 0;
    }

    const bool system = text(message, u"system"_s).compare(u"true"_s, Qt::CaseInsensitive) == 0;
    result = statements.insertMessage(serverId, threadId, timeStamp, body, system ? 2 : 1);
    if (result != SQLITE_DONE) {
        // Already stored: the server sent again what the device holds.
        if (sqlite3_extended_errcode(withDb) == SQLITE_CONSTRAINT_UNIQUE) {
            m_lastOutcome = StoreOutcome::AlreadyStored;
            return serverId;
        }
        sqlFailure(result);
        return 0;
    }
    m_lastOutcome = StoreOutcome::Stored;
    if (text(message, u"is_new"_s) == u"True"_s && openThreadId() != threadId) {
        result = statements.incrementUnreadCount(threadId);
        // The message itself is stored; a count that could not be raised is only reported.
        if (result != SQLITE_DONE)
            EngineHooks::reportSqliteError(result, QString::fromUtf8(sqlite3_errmsg(withDb)));
    }
    return serverId;
}

qint64 Retriever::processOutboundMessage(const QVariantMap &message, sqlite3 *withDb,
                                         Sender &withSender)
{
    if (withDb)
        return storeOutboundMessage(message, withDb, withSender);
    auto lock = MessageStore::writeLock();
    SqliteConnection connection = SqliteConnection::open();
    std::optional<SqlFailure> failure;
    qint64 serverId = 0;
    m_lastOutcome = StoreOutcome::Failed;
    if (!connection.isOpen()) {
        failure = SqlFailure{connection.openResult(), connection.lastError()};
    } else {
        SqliteTransaction transaction(connection);
        if (!transaction.isActive()) {
            failure = SqlFailure{transaction.beginResult(), connection.lastError()};
        } else if (const int prepared = withSender.prepareToAddMessagesWithDb(connection.handle());
                   prepared != SQLITE_OK) {
            failure = SqlFailure{prepared, connection.lastError()};
        } else {
            serverId = storeOutboundMessage(message, connection.handle(), withSender);
            withSender.doneAddingMessagesWithDb(connection.handle());
            failure = endOwnTransaction(transaction, connection, lastStoreKept());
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
        if (isBlank(serviceText))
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
    if (isBlank(body)) {
        showMalformed(u"Malformed outbound message - missing text node"_s);
        return serverId;
    }
    const QString timeStamp = text(message, u"time_stamp"_s);
    const QDateTime time = KolvoAdditions::dateFromKolvoTimestamp(timeStamp.trimmed());
    if (isBlank(timeStamp) || !time.isValid()) {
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
        const std::optional<int> stored = storedClientMessageId(withDb, serverId);
        if (!stored) {
            m_lastOutcome = StoreOutcome::Failed;
            EngineHooks::reportSqliteError(sqlite3_errcode(withDb),
                                           QString::fromUtf8(sqlite3_errmsg(withDb)));
            return 0;
        }
        m_lastOutcome = StoreOutcome::AlreadyStored;
        clientMessageId = *stored;
    }
    // Reported inside; busy and locked stay silent there. Statuses that could not be written
    // leave the message to be fetched again, which writes them anew.
    if (Sender::updateStatusesForServerMessageId(serverId, clientMessageId, receivers, withDb) !=
        SQLITE_OK)
        m_lastOutcome = StoreOutcome::Failed;
    return serverId;
}

void Retriever::playSound()
{
    const Settings &settings = Settings::sharedInstance();
    QString name;
    if (Navigator::sharedInstance().topScreenSnapshot().isMemberOfClass(kThreadScreenClass))
        name = settings.inAppRecvSoundFile();
    else
        name = settings.pendingSoundFile().isEmpty() ? settings.soundFile()
                                                     : settings.pendingSoundFile();
    if (!name.isEmpty())
        SoundPlayer::sharedInstance().playSound(name);
}

void Retriever::requestDidFinishLoad(URLRequest *request)
{
    std::lock_guard guard(operationLock());
    auto *apiRequest = static_cast<ApiRequest *>(request);
    if (apiRequest->methodName() == kGetMessagesMethod) {
        const XMLResponse *response = apiRequest->xmlResponse();
        processMessages(response ? response->rootObject() : QVariantMap());
        const int count = m_numInboundProcessed + m_numOutboundProcessed;
        finishPass(count);
        if (count > 0) {
            postOnMain(kGotMessagesNotification);
            ReversePhoneLookup::reversePhoneLookup()->addToQueue();
            if (m_numInboundProcessed > 0 && s_initialServerMessageId.load() == 0) {
                const Settings &settings = Settings::sharedInstance();
                if (settings.playSounds())
                    playSound();
                if (settings.vibrate())
                    SoundPlayer::sharedInstance().playSystemSound(
                        SoundPlayer::kVibrateSystemSoundId);
            } else if (s_initialServerMessageId.load() > 0) {
                s_initialServerMessageId.store(0);
            }
        }
    }
    releaseRequest();
    setShouldKeepRunning(false);
}

void Retriever::didFailLoadWithError(URLRequest * /*request*/, const NetworkError & /*error*/)
{
    std::lock_guard guard(operationLock());
    releaseRequest();
    setShouldKeepRunning(false);
}

void Retriever::requestDidCancelLoad(URLRequest * /*request*/)
{
    std::lock_guard guard(operationLock());
    releaseRequest();
    setShouldKeepRunning(false);
}

bool Retriever::handledApiRequestError(ApiRequest * /*request*/, const ApiRequestError &error)
{
    const QString code = error.apiErrorCode().toLower();
    bool handled = false;
    if (code == u"invalid_device_id"_s) {
        showDeviceSwapError();
        resetAccount();
        handled = true;
    } else if (code == u"invalid_auth_token"_s) {
        showInvalidMsg();
        resetAccount();
        handled = true;
    } else if (code == u"inactive"_s) {
        handled = isBlank(Settings::sharedInstance().teravoxPhoneNumber());
    }
    if (handled)
        closeModalAndOpenUrl(u"tt://welcome"_s);
    return handled;
}

void Retriever::showDeviceSwapError()
{
    MainThread::post([] {
        (new AlertView(Localizer::localizedString(u"Welcome"_s),
                       Localizer::localizedString(u"new_message_for_switching"_s), nullptr,
                       Localizer::localizedString(u"Ok"_s)))
            ->show();
    });
}

void Retriever::showInvalidMsg()
{
    MainThread::post([] {
        (new AlertView(Localizer::localizedString(u"oops"_s),
                       Localizer::localizedString(
                           u"Your account is no longer valid.  You will now be asked to register "
                           "again"_s),
                       nullptr, Localizer::localizedString(u"Ok"_s)))
            ->show();
    });
}

void Retriever::resetAccount()
{
    Settings &settings = Settings::sharedInstance();
    settings.setTeravoxPhoneNumber(QString());
    settings.setTeravoxAuthToken(QString());
    settings.setPrevTeravoxPhoneNumber(QString());
    // Other connections may be open on the file, so it is emptied in place rather than unlinked;
    // matching is stopped first so that it writes nothing into the emptied store.
    ReversePhoneLookup::cancelAll();
    {
        auto lock = MessageStore::writeLock();
        SqliteConnection connection = SqliteConnection::open();
        int result = connection.openResult();
        if (connection.isOpen()) {
            QStringList tables;
            {
                SqliteStatement select(
                    connection, u"SELECT name FROM sqlite_master WHERE type='table' AND name NOT "
                                "IN ('database_info', 'sqlite_sequence')"_s);
                while (select.isValid() && select.step() == SQLITE_ROW)
                    tables.append(select.columnText(0));
            }
            QString script = u"BEGIN TRANSACTION;"_s;
            for (const QString &table : tables)
                script += u"DELETE FROM \"%1\";"_s.arg(QString(table).replace(u'"', u"\"\""_s));
            script += u"COMMIT TRANSACTION;"_s;
            result = connection.exec(script);
            if (result != SQLITE_OK)
                connection.exec(u"ROLLBACK TRANSACTION"_s);
        }
        if (result != SQLITE_OK) {
            const QString message = connection.lastError();
            connection.close();
            lock.unlock();
            EngineHooks::reportSqliteError(result, message);
        }
    }
    RetrieverHooks::shared()->unloadInbox();
}

void Retriever::closeModalAndOpenUrl(const QString &url)
{
    MainThread::post([url] {
        RetrieverHooks::shared()->closeModalBeforeOpeningWelcome();
        Navigator::sharedInstance().openURL(url);
    });
}

void Retriever::openUrl(const QString &url)
{
    MainThread::post([url] { Navigator::sharedInstance().openURL(url); });
}
