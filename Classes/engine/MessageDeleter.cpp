/*
 * Sends the server the ids recorded in deleted_messages and deletes locally the ones that the
 * reply confirms. A pass starts in main(), which builds the id string and issues one request with
 * this object as its delegate; without ids no request is made. The outcome comes back through one
 * of three callbacks, which take the same operationLock() as the pass and finish in endWait(). A
 * finished load goes through processResults() first.
 */
#include "MessageDeleter.h"

#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/MessageStore.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/store/SqliteConnection.h"

using namespace Qt::StringLiterals;

const QString MessageDeleter::kDeleteMessagesMethod = u"delete_messages"_s;

std::shared_ptr<MessageDeleter> MessageDeleter::messageDeleter()
{
    return std::shared_ptr<MessageDeleter>(new MessageDeleter());
}

bool MessageDeleter::addToQueue(bool force)
{
    return addToQueueCountingKind<MessageDeleter>(force);
}

void MessageDeleter::main()
{
    removeDeletedMessagesFromServer();
}

void MessageDeleter::removeDeletedMessagesFromServer()
{
    std::lock_guard guard(operationLock());
    const QString ids = buildDeletedMessagesString();
    if (ids.isEmpty())
        return;
    performRequest([this, &ids]() -> std::unique_ptr<URLRequest> {
        auto request = ApiRequest::apiRequestWithMethodName(kDeleteMessagesMethod, this);
        request->parameters().insert(u"server_message_ids"_s, ids);
        request->execute();
        return request;
    });
}

QString MessageDeleter::buildDeletedMessagesString()
{
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen())
        return {};
    MessageStore store(connection.handle());
    const auto recorded = store.deletedServerMessageIds();
    if (!recorded)
        return {};
    QStringList ids;
    for (const std::optional<qint64> &id : *recorded) {
        if (id)
            ids.append(QString::number(*id));
    }
    // Dropped quietly: the next pass tries again.
    (void)store.deleteDeletedMessagesWithoutId();
    return ids.join(u',');
}

void MessageDeleter::processResults(const QVariantMap &rootObject)
{
    // One confirmation arrives as a map and several as a list, so a lone map is wrapped to share
    // the loop below. A value of another type, or none, leaves the list empty and nothing is
    // deleted.
    const QVariant value = rootObject.value(u"server_message"_s);
    QVariantList entries;
    if (value.typeId() == QMetaType::QVariantList)
        entries = value.toList();
    else if (value.typeId() == QMetaType::QVariantMap)
        entries.append(value);

    QList<qint64> confirmed;
    for (const QVariant &item : entries) {
        const QVariantMap entry = item.toMap();
        const QString id = AppXMLResponse::textForKey(entry, u"id"_s);
        const QString status = AppXMLResponse::textForKey(entry, u"status"_s);
        if (id.isNull() || status.isNull() ||
            status.compare(u"success"_s, Qt::CaseInsensitive) != 0)
            continue;
        // toLongLong() answers 0 for text that is not a number, so the flag decides and not the
        // value; otherwise such text would count as a confirmation of id 0.
        bool numeric = false;
        const qint64 serverId = id.trimmed().toLongLong(&numeric);
        if (numeric)
            confirmed.append(serverId);
    }
    if (confirmed.isEmpty())
        return;

    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen()) {
        EngineHooks::reportSqliteError(connection.openResult(), connection.lastError());
        return;
    }
    // Declared outside the inner scope so that it outlives the store, which is destroyed before
    // the connection is closed. The first failure ends the loop; ids not yet deleted stay recorded
    // and go out again.
    std::optional<StoreError> failure;
    {
        MessageStore store(connection.handle());
        for (const qint64 serverId : confirmed) {
            failure = store.deleteDeletedMessage(serverId).failure();
            if (failure)
                break;
        }
    }
    if (failure) {
        connection.close();
        EngineHooks::reportSqliteError(failure->code, failure->message);
    }
}

// Common end of the three outcomes. A failed or cancelled request comes here directly, so its ids
// remain in the table.
void MessageDeleter::endWait()
{
    releaseRequest();
    setShouldKeepRunning(false);
}

void MessageDeleter::requestDidFinishLoad(URLRequest *request)
{
    std::lock_guard guard(operationLock());
    auto *apiRequest = static_cast<ApiRequest *>(request);
    // A reply without a parsed document confirms nothing, but the wait must still end.
    if (const XMLResponse *response = apiRequest->xmlResponse())
        processResults(response->rootObject());
    endWait();
}

void MessageDeleter::didFailLoadWithError(URLRequest * /*request*/, const NetworkError & /*error*/)
{
    std::lock_guard guard(operationLock());
    endWait();
}

void MessageDeleter::requestDidCancelLoad(URLRequest * /*request*/)
{
    std::lock_guard guard(operationLock());
    endWait();
}
