/*
 * Drives one chat service from the client: it sends the requests, turns their replies into
 * connection state and a roster, and announces changes through notifications. A connect reply goes
 * through requestDidFinishLoad() to connectComplete() and then setIsReady(), which fetches the
 * full roster and archives the service; losing readiness clears the roster. The dictionary, roster
 * and user name share one mutex, which is not recursive, so no method may call a getter while
 * holding it. A separate process-wide table, with its own mutex, decides which object of an id
 * answers an action URL.
 */
#include "ChatService.h"

#include "ChatServiceManager.h"
#include "Classes/engine/LocationParameters.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/ArchiveCoder.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <vector>

const QString ChatService::kReadyStateChangedNotification =
    QStringLiteral("chat_service_ready_state_changed");
const QString ChatService::kSettingsChangedNotification =
    QStringLiteral("chat_service_settings_changed");
const QString ChatService::kRosterChangedNotification =
    QStringLiteral("chat_service_roster_changed");
const QString ChatService::kArchiveExtension = QStringLiteral("chatServiceSettings");
const QString ChatService::kArchiveClassName = QStringLiteral("ChatService");
const QString ChatService::kChatServiceKey = QStringLiteral("chat_service");
const QString ChatService::kConnectAction = QStringLiteral("connect");
const QString ChatService::kDisconnectAction = QStringLiteral("disconnect");
const QString ChatService::kRemoveAction = QStringLiteral("remove");

namespace {

const QString kServiceObjectKey = QStringLiteral("serviceObject");
const QString kConnectionsKey = QStringLiteral("number_of_successful_connections");
// Sent with each roster request and read back from it in getRosterComplete(), where it tells a
// full reply from a filtered one.
const QString kIncludeOfflineKey = QStringLiteral("include_offline_contacts");
const QString kConnectMethod = QStringLiteral("connect_to_service");
const QString kDisconnectMethod = QStringLiteral("disconnect_service");
const QString kRemoveMethod = QStringLiteral("remove_service");
const QString kRosterMethod = QStringLiteral("get_service_roster");
// The order must match the operations array in setUrlMappings(), which is paired with this list by
// index. The list also has to stay below the ChatService constants it copies, because initialisers
// in one source file run from top to bottom.
const QStringList kActions = {ChatService::kConnectAction, ChatService::kDisconnectAction,
                              ChatService::kRemoveAction, QStringLiteral("get_roster"),
                              QStringLiteral("get_roster_changes")};

// The services that map the action URLs of each id, oldest first. Opening an action URL runs
// the operation on the newest of them that still exists, so that releasing a replaced or
// temporary object hands the URLs back to the live service instead of leaving them dead.
struct UrlOwners
{
    std::mutex mutex;
    std::map<int, std::vector<ChatService::WeakRef>> byServiceId;
};

// Never freed: a service released while the process exits still reaches it from its destructor.
UrlOwners &urlOwners()
{
    static auto *owners = new UrlOwners;
    return *owners;
}

void pruneExpired(std::vector<ChatService::WeakRef> &owners)
{
    std::erase_if(owners, [](const ChatService::WeakRef &owner) { return owner.expired(); });
}

// Puts the service last (newest) among the owners of its id's URLs.
void takeUrls(int serviceId, const std::shared_ptr<ChatService> &service)
{
    UrlOwners &owners = urlOwners();
    std::lock_guard lock(owners.mutex);
    // Every id is searched, not just the new one, because the service may have been mapped under
    // another id before its dictionary changed.
    for (auto &[id, list] : owners.byServiceId) {
        std::erase_if(list, [&](const ChatService::WeakRef &owner) {
            // Neither side ordering before the other means both share one control block, which
            // identifies the object without locking the weak reference.
            return !owner.owner_before(service) && !service.owner_before(owner);
        });
        pruneExpired(list);
    }
    owners.byServiceId[serviceId].push_back(service);
}

std::shared_ptr<ChatService> newestUrlOwner(int serviceId)
{
    UrlOwners &owners = urlOwners();
    std::lock_guard lock(owners.mutex);
    const auto found = owners.byServiceId.find(serviceId);
    if (found == owners.byServiceId.end())
        return nullptr;
    // Walks from the newest to the oldest and skips owners already released. The strong reference
    // returned keeps the service alive while the caller runs an operation on it.
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
        if (auto service = it->lock())
            return service;
    }
    return nullptr;
}

void forgetExpiredUrlOwners()
{
    UrlOwners &owners = urlOwners();
    std::lock_guard lock(owners.mutex);
    for (auto it = owners.byServiceId.begin(); it != owners.byServiceId.end();) {
        // The id's entry goes too once its list is empty, so the table does not grow with ids no
        // longer in use.
        pruneExpired(it->second);
        it = it->second.empty() ? owners.byServiceId.erase(it) : std::next(it);
    }
}

// One plain path component: nothing that names another folder or a hidden file.
bool isPlainComponent(const QString &name)
{
    // Refusing a leading dot also rules out "." and "..", while a dot further in is allowed: "a.b"
    // passes and ".a" does not.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QChar(u'\0')) && !name.startsWith(u'.');
}

// The path of `fileName` in the documents folder when it stays inside it; empty otherwise. A
// symbolic link in its place would lead the write or the delete elsewhere, so it is refused.
QString confinedPath(const QString &fileName)
{
    const QString documents = Settings::sharedInstance().documentsDirectory();
    if (documents.isEmpty())
        return {};
    const QDir folder(documents);
    const QString path = folder.filePath(fileName);
    const QFileInfo info(path);
    // Both folders are compared as cleaned absolute paths, so a file name that climbs out or
    // enters a subfolder gives an empty result. Callers must treat an empty path as a refusal.
    if (QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(folder.absolutePath()) ||
        info.isSymLink())
        return {};
    return path;
}

// The roster items of a reply: attributes (or child texts) as texts, without the items that
// name no buddy.
QVariantList rosterItemsOfReply(const QVariantMap &root, const QVariant &serviceRef)
{
    // The value is a list when the reply holds several items and a single map when it holds one,
    // so both shapes are brought to a list. Any other type gives an empty roster.
    const QVariant value = root.value(QStringLiteral("roster_item"));
    QVariantList elements;
    if (value.typeId() == QMetaType::QVariantList)
        elements = value.toList();
    else if (value.typeId() == QMetaType::QVariantMap)
        elements.append(value);
    QVariantList items;
    for (const QVariant &element : elements) {
        const QVariantMap map = element.toMap();
        QVariantMap item;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.key() == XMLResponse::kTextKey)
                continue;
            const QString text = AppXMLResponse::textForKey(map, it.key());
            if (!text.isNull())
                item.insert(it.key(), text);
        }
        if (item.value(QStringLiteral("id")).toString().isEmpty())
            continue;
        // Inserted after the reply's own fields, so a field of the same name sent by the server is
        // replaced by the reference.
        item.insert(ChatService::kChatServiceKey, serviceRef);
        items.append(item);
    }
    return items;
}

} // namespace

ChatService::ChatService(const QVariantMap &serviceObject) : m_serviceObject(serviceObject)
{}

// The strong count is already zero here, so this service's weak references count as expired and
// forgetExpiredUrlOwners() drops them along with other dead ones. An older live service of the
// same id then answers the URLs.
ChatService::~ChatService()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    ScreenHooks::shared()->unmapURLs(this);
    forgetExpiredUrlOwners();
}

std::shared_ptr<ChatService> ChatService::chatServiceWithServiceObject(const QVariantMap &object)
{
    return create<ChatService>(object);
}

// Archive

std::shared_ptr<ChatService> ChatService::restore(const QString &name)
{
    // An id of -1 rules out the fallback to an id-based file name, since only the name is known
    // here.
    const QString path = settingsFilePathFor(name, -1);
    if (path.isEmpty())
        return nullptr;
    return ChatServiceManager::restoreFromFile(path);
}

void ChatService::forgetSettings(const QString &name)
{
    const QString path = settingsFilePathFor(name, -1);
    if (!path.isEmpty())
        QFile::remove(path);
}

QString ChatService::settingsFilePathFor(const QString &name, int serviceId)
{
    // The name is tried first and the id is the fallback: "work" gives "work.chatServiceSettings",
    // while "a/b" with id 7 gives "service-7.chatServiceSettings".
    if (isPlainComponent(name)) {
        const QString path = confinedPath(name + u'.' + kArchiveExtension);
        if (!path.isEmpty())
            return path;
    }
    if (serviceId < 0) {
        qWarning() << "ChatService: refused a service name that is not a plain file name";
        return {};
    }
    return confinedPath(QStringLiteral("service-%1.").arg(serviceId) + kArchiveExtension);
}

QString ChatService::settingsFilePath() const
{
    return settingsFilePathFor(name(), serviceId());
}

bool ChatService::save()
{
    const QString path = settingsFilePath();
    if (path.isEmpty())
        return false;
    // shared_from_this() requires that a shared_ptr already owns the service; on any other object
    // it throws.
    return KeyedArchive::archiveRootObject(std::const_pointer_cast<ChatService>(shared_from_this()),
                                           path);
}

void ChatService::encodeWithCoder(ArchiveCoder &coder) const
{
    // Readiness, the connecting flag, the roster and the user name are left out of the archive.
    // The disabled state travels inside the dictionary, where disable() and enable() write it.
    coder.encodeVariant(serviceObject(), kServiceObjectKey);
    coder.encodeInt64(m_numberOfSuccessfulConnections, kConnectionsKey);
}

// Values

QVariantMap ChatService::serviceObject() const
{
    std::lock_guard lock(m_mutex);
    return m_serviceObject;
}

void ChatService::setServiceObject(const QVariantMap &serviceObject)
{
    // Only the dictionary changes here. If the new one carries another id, the action URLs stay
    // mapped under the old id until setUrlMappings() runs again.
    std::lock_guard lock(m_mutex);
    m_serviceObject = serviceObject;
}

int ChatService::serviceId() const
{
    // An id that is missing or not a number gives 0, the value the roster code takes for the
    // texting service.
    return serviceObject().value(QStringLiteral("id")).toString().toInt();
}

QString ChatService::name() const
{
    return serviceObject().value(QStringLiteral("name")).toString();
}

QString ChatService::selectMode() const
{
    return serviceObject().value(QStringLiteral("select_mode")).toString();
}

QString ChatService::dogearUrl() const
{
    return serviceObject().value(QStringLiteral("dogear_url")).toString();
}

bool ChatService::usesCustomAuthentication() const
{
    return serviceObject()
               .value(QStringLiteral("authentication_mode"))
               .toString()
               .compare(QStringLiteral("custom"), Qt::CaseInsensitive) == 0;
}

bool ChatService::isPresencePickable(const QVariant &presence)
{
    if (!presence.isValid() || presence.isNull())
        return false;
    const QString text = presence.toString();
    return text != QLatin1String("offline") && text != QLatin1String("unavailable");
}

ChatService::Roster ChatService::rosterObjects() const
{
    std::lock_guard lock(m_mutex);
    return m_rosterObjects;
}

void ChatService::setRosterObjects(Roster roster)
{
    // The pointer is swapped and the list itself is left alone, so a reader that fetched the
    // previous roster can go on walking it without the lock.
    std::lock_guard lock(m_mutex);
    m_rosterObjects = std::move(roster);
}

QString ChatService::userName() const
{
    std::lock_guard lock(m_mutex);
    return m_userName;
}

void ChatService::setUserName(const QString &userName)
{
    std::lock_guard lock(m_mutex);
    m_userName = userName;
}

// Actions

std::unique_ptr<ApiRequest> ChatService::makeRequest(const QString &methodName)
{
    auto request = ApiRequest::apiRequestWithMethodName(methodName, this);
    // The id is copied into the request now, so a later change of the dictionary does not affect a
    // request already made.
    request->parameters().insert(QStringLiteral("service_id"), QString::number(serviceId()));
    return request;
}

void ChatService::sendRequest(std::unique_ptr<ApiRequest> request)
{
    m_requests.send(std::move(request));
}

void ChatService::collectFinishedRequests()
{
    // The request is still unwinding its callback; it goes once that has returned.
    MainThread::post([weak = weak_from_this()] {
        // The weak reference covers a service destroyed before the posted call runs; its requests
        // went with it, and nothing is left to collect.
        if (const auto self = weak.lock())
            self->m_requests.collectFinished();
    });
}

void ChatService::connect()
{
    // The request is dropped unsent when the parameter hook returns false, which in the base class
    // means there is no push token yet. The connecting flag is not touched here; connectComplete()
    // sets it from the reply.
    auto request = makeRequest(kConnectMethod);
    if (addServiceSpecificApiRequestParameters(request.get()))
        sendRequest(std::move(request));
}

void ChatService::reconnect()
{
    const Settings &settings = Settings::sharedInstance();
    if (isConnecting() || isDisabled())
        return;
    // The phone number, push token and auth token must all be present, so a call made before they
    // are set does nothing.
    if (settings.teravoxPhoneNumber().isEmpty() ||
        settings.encodedPushNotificationToken().isEmpty() || settings.teravoxAuthToken().isEmpty())
        return;
    connect();
}

void ChatService::disconnect()
{
    // The local state falls at once, without waiting for the server, and nothing in the reply is
    // used later. Clearing readiness also empties the roster and posts the notifications.
    setUserName(QString());
    setIsConnecting(false);
    setIsReady(false);
    auto request = makeRequest(kDisconnectMethod);
    // Unlike in connect(), the hook's result is ignored, so the request goes out even without a
    // push token.
    addServiceSpecificApiRequestParameters(request.get());
    sendRequest(std::move(request));
}

void ChatService::remove()
{
    // The reference made for this call ends with the statement, so the lines below rely on one
    // held by the caller or elsewhere.
    ChatServiceManager::sharedInstance().removeChatService(shared_from_this());
    auto request = makeRequest(kRemoveMethod);
    addServiceSpecificApiRequestParameters(request.get());
    sendRequest(std::move(request));
}

void ChatService::add()
{
    ChatServiceManager::sharedInstance().addChatService(shared_from_this());
}

void ChatService::disable()
{
    setIsDisabled(true);
    {
        // The lock ends with this block because save() reads the name and the dictionary through
        // getters that take the same mutex; holding it across that call would deadlock.
        std::lock_guard lock(m_mutex);
        m_serviceObject.insert(QStringLiteral("isDisabled"), QStringLiteral("YES"));
    }
    save();
}

void ChatService::enable()
{
    setIsDisabled(false);
    {
        std::lock_guard lock(m_mutex);
        m_serviceObject.insert(QStringLiteral("isDisabled"), QStringLiteral("NO"));
    }
    save();
}

void ChatService::getFullRoster()
{
    // setIsReady() raises the flag before it calls this method; with the order reversed, the first
    // roster would never be requested.
    if (!isReady())
        return;
    auto request = makeRequest(kRosterMethod);
    request->parameters().insert(kIncludeOfflineKey, QStringLiteral("true"));
    // Only the texting service's roster is ordered by distance.
    if (serviceId() == 0)
        addLocationParameters(request->parameters());
    if (addServiceSpecificApiRequestParameters(request.get()))
        sendRequest(std::move(request));
}

void ChatService::getFilteredRoster()
{
    if (!isReady())
        return;
    auto request = makeRequest(kRosterMethod);
    // "false" leaves out offline contacts, which is why getRosterComplete() may take an absent
    // buddy to be offline.
    request->parameters().insert(kIncludeOfflineKey, QStringLiteral("false"));
    addServiceSpecificApiRequestParameters(request.get());
    sendRequest(std::move(request));
}

void ChatService::getRosterChanges()
{
    getFilteredRoster();
}

void ChatService::reachabilityChanged(int networkStatus)
{
    if (networkStatus == 0) {
        setIsConnecting(false);
        setIsReady(false);
    } else if ((networkStatus == 1 || networkStatus == 2) && !isReady() && !isConnecting()) {
        // Moving between Wi-Fi and mobile while ready or connecting changes nothing; only an idle
        // service tries again.
        reconnect();
    }
}

void ChatService::setIsReady(bool isReady)
{
    // Repeated values stop here, so the connection count, the roster fetch and the notifications
    // follow real changes only.
    if (m_isReady == isReady)
        return;
    m_isReady = isReady;
    emitSettingsChanged();
    if (isReady) {
        // Tested before the count goes up, so it holds on the first success alone. The texting
        // service, id 0, never triggers the fetch.
        if (m_numberOfSuccessfulConnections == 0 && serviceId() != 0) {
            // The service's history is fetched again; messages already stored are skipped.
            RetrieverHooks::shared()->unloadInbox();
            // Zeroed before the retriever is queued, so that no run started from here can find the
            // old id.
            Settings::sharedInstance().setLastServerMessageId(0);
            Retriever::retriever()->addToQueue();
        }
        ++m_numberOfSuccessfulConnections;
        getFullRoster();
        // Saved after the increment, so the archive records this connection. Were the count lost,
        // the next connection would pass for the first and the history would be fetched again.
        save();
    } else {
        setRosterObjects(nullptr);
        Q_ASSERT(MainThread::isMainThread());
        NotificationCenter::defaultCenter().postOnMainThread(
            kRosterChangedNotification, this,
            {{kChatServiceKey, QVariant::fromValue(WeakRef(weak_from_this()))}}, true);
    }
    emitReadyStateChanged();
    // Posted a second time because the connection count or the roster has changed since the first
    // post.
    emitSettingsChanged();
}

void ChatService::setIsConnecting(bool isConnecting)
{
    if (m_isConnecting == isConnecting)
        return;
    m_isConnecting = isConnecting;
    emitSettingsChanged();
}

// Roster queries

bool ChatService::isAvailable(const QString &destination) const
{
    // The local pointer keeps this list alive for the whole loop, even if another thread publishes
    // a new roster meanwhile.
    const Roster roster = rosterObjects();
    if (!roster)
        return false;
    for (const QVariant &entry : *roster) {
        const QVariantMap item = entry.toMap();
        // compare() returns non-zero for different ids, so the loop moves on until the first
        // match, and that entry alone decides the answer.
        if (item.value(QStringLiteral("id")).toString().compare(destination, Qt::CaseInsensitive))
            continue;
        // Stricter than isPresencePickable(): an empty presence counts as not available, and
        // "Offline" is refused in any letter case.
        const QString presence = item.value(QStringLiteral("presence")).toString();
        return !presence.isEmpty() &&
               presence.compare(QStringLiteral("offline"), Qt::CaseInsensitive) != 0 &&
               presence.compare(QStringLiteral("unavailable"), Qt::CaseInsensitive) != 0;
    }
    return false;
}

QVariantMap ChatService::rosterObjectForUid(const QString &uid) const
{
    const Roster roster = rosterObjects();
    if (!roster)
        return {};
    for (const QVariant &entry : *roster) {
        const QVariantMap item = entry.toMap();
        // Ids must match exactly here, including letter case, while isAvailable() ignores case. No
        // match gives an empty map.
        if (item.value(QStringLiteral("id")).toString() == uid)
            return item;
    }
    return {};
}

QString ChatService::normalizedPhoneNumber(const QString &number) const
{
    return number;
}

std::shared_ptr<ChatService> ChatService::rosterItemService(const QVariantMap &item)
{
    // An item without the reference yields an empty weak pointer, so the result is null just as
    // for a released service.
    return item.value(kChatServiceKey).value<WeakRef>().lock();
}

// Request handling

bool ChatService::addServiceSpecificApiRequestParameters(ApiRequest * /*request*/)
{
    // The base class adds no parameters and only reports whether a push token exists. connect()
    // and getFullRoster() do not send when an override or this version returns false.
    return !Settings::sharedInstance().encodedPushNotificationToken().isEmpty();
}

bool ChatService::handledApiRequestError(ApiRequest * /*request*/, const ApiRequestError &)
{
    return true;
}

void ChatService::requestDidFinishLoad(URLRequest *request)
{
    // The cast is unchecked, so only ApiRequest objects may be sent with this service as their
    // delegate.
    auto *apiRequest = static_cast<ApiRequest *>(request);
    const QString method = apiRequest->methodName();
    if (method == kConnectMethod)
        connectComplete(apiRequest);
    else if (method == kRosterMethod)
        getRosterComplete(apiRequest);
    collectFinishedRequests();
}

void ChatService::didFailLoadWithError(URLRequest * /*request*/, const NetworkError &)
{
    // The connection state and the roster stay as they were; only the finished request is cleared
    // away.
    collectFinishedRequests();
}

void ChatService::connectComplete(ApiRequest *request)
{
    const XMLResponse *reply = request->xmlResponse();
    const QVariantMap root = reply ? reply->rootObject() : QVariantMap();
    const bool connected = AppXMLResponse::textForKey(root, QStringLiteral("status")).toLower() ==
                           QStringLiteral("connected");
    // The name is stored before setIsReady() runs, so whoever hears its notifications already
    // finds the new one.
    setUserName(AppXMLResponse::textForKey(root, QStringLiteral("user_name")));
    // Any status other than "connected", compared without regard to case, leaves the service
    // connecting. This flag is settled first, so a service that becomes ready is no longer marked
    // as connecting.
    setIsConnecting(!connected);
    setIsReady(connected);
}

void ChatService::getRosterComplete(ApiRequest *request)
{
    Q_ASSERT(MainThread::isMainThread());
    const XMLResponse *reply = request->xmlResponse();
    const QVariantMap root = reply ? reply->rootObject() : QVariantMap();
    const QVariant self = QVariant::fromValue(WeakRef(weak_from_this()));
    const QVariantList received = rosterItemsOfReply(root, self);
    const bool full =
        request->parameters().value(kIncludeOfflineKey).toString() == QStringLiteral("true");
    // A full reply replaces the roster, and so does any reply for id 0. Other filtered replies are
    // merged: with a and b known and a reply naming b as "available" and c, a becomes "offline", b
    // becomes "available" and c is appended.
    if (full || serviceId() == 0) {
        setRosterObjects(std::make_shared<const QVariantList>(received));
    } else {
        // A new list, so that readers holding the old one never see it change.
        const Roster current = rosterObjects();
        // With no roster yet the merge starts from an empty list, and what was received is
        // appended.
        QVariantList merged = current ? *current : QVariantList();
        for (QVariant &entry : merged) {
            // toMap() returns a copy, so the changed item has to be assigned back to the entry.
            QVariantMap item = entry.toMap();
            item.insert(QStringLiteral("presence"), QStringLiteral("offline"));
            entry = item;
        }
        for (const QVariant &entry : received) {
            const QVariantMap update = entry.toMap();
            const QString id = update.value(QStringLiteral("id")).toString();
            bool matched = false;
            for (QVariant &existing : merged) {
                QVariantMap item = existing.toMap();
                if (item.value(QStringLiteral("id")).toString() != id)
                    continue;
                // Only the presence is taken for a known buddy; its other fields keep their
                // earlier values. An update without a presence leaves the buddy at the "offline"
                // set above.
                if (update.contains(QStringLiteral("presence")))
                    item.insert(QStringLiteral("presence"),
                                update.value(QStringLiteral("presence")));
                existing = item;
                matched = true;
                break;
            }
            if (!matched)
                merged.append(update);
        }
        setRosterObjects(std::make_shared<const QVariantList>(merged));
    }
    NotificationCenter::defaultCenter().postOnMainThread(kRosterChangedNotification, this,
                                                         {{kChatServiceKey, self}}, true);
}

void ChatService::getRosterChangesComplete(ApiRequest * /*request*/)
{}

void ChatService::emitReadyStateChanged()
{
    // The service travels as a weak reference, so a notification still waiting for delivery does
    // not keep it alive; receivers must lock it and allow for null.
    NotificationCenter::defaultCenter().postOnMainThread(
        kReadyStateChangedNotification, this,
        {{kChatServiceKey, QVariant::fromValue(WeakRef(weak_from_this()))}}, false);
}

void ChatService::emitSettingsChanged()
{
    NotificationCenter::defaultCenter().postOnMainThread(
        kSettingsChangedNotification, this,
        {{kChatServiceKey, QVariant::fromValue(WeakRef(weak_from_this()))}}, false);
}

// Action URLs

QString ChatService::actionUrl(int serviceId, const QString &action)
{
    return QStringLiteral("tt://chat_services/%1/%2").arg(serviceId).arg(action);
}

void ChatService::setUrlMappings()
{
    const std::shared_ptr<ScreenHooks> screens = ScreenHooks::shared();
    screens->unmapURLs(this);
    const int id = serviceId();
    // Inside a constructor the weak reference is still empty and no ownership would be recorded,
    // which is why create() calls this method only once the shared_ptr exists.
    if (const auto self = weak_from_this().lock())
        takeUrls(id, self);
    // Overrides in subclasses are reached as well, because the virtual actions are called through
    // a ChatService reference.
    const std::function<void(ChatService &)> operations[] = {
        [](ChatService &s) { s.connect(); },          [](ChatService &s) { s.disconnect(); },
        [](ChatService &s) { s.remove(); },           [](ChatService &s) { s.getFullRoster(); },
        [](ChatService &s) { s.getRosterChanges(); },
    };
    for (int i = 0; i < kActions.size(); ++i) {
        // The closure copies the id and the operation instead of capturing this, so the target is
        // looked up when the URL is opened. The operations array is local and gone by then.
        screens->mapURL(this, actionUrl(id, kActions[i]), [id, operation = operations[i]] {
            // When no service of that id is left, opening the URL does nothing.
            if (const auto service = newestUrlOwner(id))
                operation(*service);
        });
    }
}
