/*
 * Keeps the process's chat services in an immutable list that each change replaces under a mutex,
 * so readers can walk a snapshot without locking. First use creates the registry, adds a built-in
 * service, restores the archives from the documents folder and then starts listening for roster
 * changes. Adding a service displaces one with the same id, connects the new one to reachability
 * changes and announces it. Roster changes are copied into stored recipients under the database
 * lock.
 */
#include "ChatServiceManager.h"

#include "ChatService.h"
#include "ChatServiceClasses.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/store/Database.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "KolvoChatService.h"
#include "Recipient.h"
#include "ZURUZChatService.h"
#include "platform/foundation/ArchiveCoder.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"

#include <QDebug>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <utility>

const QString ChatServiceManager::kChatServiceAddedNotification =
    QStringLiteral("chat_service_added");
const QString ChatServiceManager::kChatServiceRemovedNotification =
    QStringLiteral("chat_service_removed");

namespace {

// Never freed, like the registry: the registry would otherwise release its services while the
// process exits, after the tables that their destructors reach are gone.
std::mutex &instanceMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

ChatServiceManager *&instanceSlot()
{
    static ChatServiceManager *instance = nullptr;
    return instance;
}

// Notifications carry a weak reference, so one still waiting for delivery does not keep a service
// alive; receivers must lock it and expect null.
QVariant weakRefOf(const std::shared_ptr<ChatService> &service)
{
    return QVariant::fromValue(ChatService::WeakRef(service));
}

} // namespace

ChatServiceManager &ChatServiceManager::sharedInstance()
{
    {
        std::lock_guard lock(instanceMutex());
        if (instanceSlot())
            return *instanceSlot();
        // The lock ends right after this assignment. The mutex is not recursive, so start-up code
        // that calls sharedInstance() again would deadlock if it were still held.
        instanceSlot() = new ChatServiceManager();
    }
    // Start-up adds services, which reaches back here; the instance already exists by then.
    ChatServiceManager &manager = *instanceSlot();
    // Added before the archives, so a restored service with the same id takes its place.
    manager.addChatService(ZURUZChatService::chatService());
    manager.restoreArchives();
    // The handler captures the manager by reference, so it must be gone before the manager is; the
    // destructor removes it, using the manager's address as the key.
    NotificationCenter::defaultCenter().addObserver(
        &manager, ChatService::kRosterChangedNotification,
        [&manager](const Notification &notification) { manager.rosterChanged(notification); });
    return manager;
}

void ChatServiceManager::resetSharedInstanceForTesting()
{
    // Declared outside the block so that the old registry is destroyed after the lock is released
    // and the slot is empty. Destructors that reach sharedInstance() would otherwise deadlock.
    std::unique_ptr<ChatServiceManager> old;
    {
        std::lock_guard lock(instanceMutex());
        old.reset(std::exchange(instanceSlot(), nullptr));
    }
}

ChatServiceManager::ChatServiceManager()
{
    // The classes must be known to KeyedArchive before restoreArchives() reads the first file.
    registerArchiveClasses();
}

ChatServiceManager::~ChatServiceManager()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // Services can outlive the registry through other owners, and their observers are keyed by the
    // service's own address, so each is unhooked separately.
    for (const auto &service : chatServices())
        NotificationCenter::defaultCenter().removeObserver(
            service.get(), Reachability::kReachabilityChangedNotification);
}

void ChatServiceManager::registerArchiveClasses()
{
    KeyedArchive::registerClass(ChatService::kArchiveClassName,
                                ChatServiceClasses::archiveFactoryFor<ChatService>());
    KeyedArchive::registerClass(ZURUZChatService::kArchiveClassName,
                                ChatServiceClasses::archiveFactoryFor<ZURUZChatService>());
    // The older phone-number service is made by name from a server entry "Kolvo".
    ChatServiceClasses::registerClass<KolvoChatService>(QStringLiteral("Kolvo"));
}

std::shared_ptr<ChatService> ChatServiceManager::restoreFromFile(const QString &path)
{
    static std::once_flag registered;
    // Lets a file be restored before any registry exists. The cast below turns an archived object
    // of another class into null.
    std::call_once(registered, [] { registerArchiveClasses(); });
    return std::dynamic_pointer_cast<ChatService>(KeyedArchive::unarchiveObjectWithFile(path));
}

void ChatServiceManager::restoreArchives()
{
    const QString documents = Settings::sharedInstance().documentsDirectory();
    if (documents.isEmpty())
        return;
    const QDir folder(documents);
    // Sorted by name: the platform's listing order differs between machines.
    const QStringList files =
        folder.entryList({QStringLiteral("*.") + ChatService::kArchiveExtension},
                         QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
    for (const QString &file : files) {
        const auto service = restoreFromFile(folder.filePath(file));
        if (!service) {
            qWarning() << "ChatServiceManager: passed over an archive that does not restore"
                       << file;
            continue;
        }
        // Cleared first, so that the dictionary's "isDisabled" alone decides: "YES" or "yes"
        // disables the service, while "1", "true" or a missing entry leaves it enabled.
        service->setIsDisabled(false);
        if (service->serviceId() == 0)
            service->setIsReady(true);
        if (service->serviceObject()
                .value(QStringLiteral("isDisabled"))
                .toString()
                .compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0)
            service->setIsDisabled(true);
        addChatService(service);
    }
}

ChatServiceManager::List ChatServiceManager::chatServices() const
{
    std::lock_guard lock(m_mutex);
    // The returned list is the caller's own copy; services added later do not appear in it, and it
    // keeps its services alive while it exists.
    return *m_chatServices;
}

void ChatServiceManager::addChatService(const std::shared_ptr<ChatService> &service)
{
    if (!service)
        return;
    bool replaced = false;
    {
        std::lock_guard lock(m_mutex);
        // Edits a copy, leaving the published list untouched until the swap below.
        List list = *m_chatServices;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->serviceId() != service->serviceId())
                continue;
            // The displaced service may live on with another owner and must stop reacting to
            // network changes.
            NotificationCenter::defaultCenter().removeObserver(
                it->get(), Reachability::kReachabilityChangedNotification);
            // The replacement goes to the end instead of the old position: with ids 0, 5, 7,
            // adding a new 5 gives 0, 7, 5. The loop must stop here because erasing invalidates
            // the iterator.
            list.erase(it);
            replaced = true;
            break;
        }
        list.append(service);
        m_chatServices = std::make_shared<const List>(std::move(list));
    }
    if (replaced) {
        const QString path = service->settingsFilePath();
        if (!path.isEmpty())
            QFile::remove(path);
        service->setUrlMappings();
    }
    // Removed before it is added, so that adding the same service twice leaves it with a single
    // reachability observer.
    NotificationCenter::defaultCenter().removeObserver(
        service.get(), Reachability::kReachabilityChangedNotification);
    // The observer holds the service weakly; a strong capture would keep it alive for as long as
    // the observer is registered.
    NotificationCenter::defaultCenter().addObserver(
        service.get(), Reachability::kReachabilityChangedNotification,
        [weak = ChatService::WeakRef(service)](const Notification &) {
            if (const auto live = weak.lock())
                live->reachabilityChanged(Reachability::networkStatus());
        });
    NotificationCenter::defaultCenter().postOnMainThread(
        kChatServiceAddedNotification, service.get(),
        {{ChatService::kChatServiceKey, weakRefOf(service)}}, false);
}

void ChatServiceManager::removeChatService(const std::shared_ptr<ChatService> &service)
{
    if (!service)
        return;
    // The service is disconnected and disabled before the removal is announced, but it is not
    // taken out of the list, so lookups by id still find it.
    disableChatService(service);
    Q_ASSERT(MainThread::isMainThread());
    NotificationCenter::defaultCenter().postOnMainThread(
        kChatServiceRemovedNotification, service.get(),
        {{ChatService::kChatServiceKey, weakRefOf(service)}}, true);
}

void ChatServiceManager::disableChatService(const std::shared_ptr<ChatService> &service)
{
    if (!service)
        return;
    service->disconnect();
    service->disable();
}

std::shared_ptr<ChatService> ChatServiceManager::chatServiceByServiceId(int serviceId) const
{
    for (const auto &service : chatServices())
        if (service->serviceId() == serviceId)
            return service;
    return nullptr;
}

void ChatServiceManager::reconnectAll()
{
    for (const auto &service : chatServices()) {
        // Checked again for each service, so a token that is cleared during the loop stops the
        // remaining reconnects.
        if (Settings::sharedInstance().teravoxAuthToken().isEmpty())
            return;
        if (!service->isDisabled())
            service->reconnect();
    }
}

void ChatServiceManager::rosterChanged(const Notification &notification)
{
    const auto service = ChatService::rosterItemService(notification.userInfo);
    if (!service)
        return;
    // Taken before the connection is opened and held for the whole pass. Locals are destroyed in
    // reverse order, so the connection goes away before the lock is released.
    std::lock_guard lock(Database::sharedInstance().lock());
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen())
        return;
    Recipient::List changed;
    if (const ChatService::Roster roster = service->rosterObjects()) {
        for (const QVariant &entry : *roster) {
            const QVariantMap item = entry.toMap();
            const auto recipient = Recipient::recipientWithPhoneNumber(
                item.value(QStringLiteral("id")).toString(), service);
            // A roster entry whose recipient has database id 0 is neither saved nor announced.
            if (recipient->recipientIdWithDb(connection.handle()) == 0)
                continue;
            // A missing key reads as an empty string, so an entry without "display_name" or
            // "pic_url" sets that field to empty instead of keeping the previous value.
            recipient->setCompositeName(item.value(QStringLiteral("display_name")).toString());
            recipient->setImageUrl(item.value(QStringLiteral("pic_url")).toString());
            recipient->saveDisplayNameAndImageUrlWithDb(connection.handle());
            changed.append(recipient);
        }
    }
    // Posted even when no recipient changed, so observers must accept an empty list.
    NotificationCenter::defaultCenter().postOnMainThread(
        Recipient::kInfoChangedNotification, nullptr,
        {{Recipient::kRecipientsKey, QVariant::fromValue(changed)}}, false);
}

std::shared_ptr<ChatService>
ChatServiceManager::chatServiceByServiceIdText(const QString &serviceId) const
{
    // A missing or garbled id must not read as 0, the built-in service.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,9}$"));
    // Empty, signed and ten-digit texts stop here. Nine digits fit an int, so the conversion below
    // cannot overflow and fall back to 0.
    if (!decimal.match(serviceId).hasMatch())
        return nullptr;
    return chatServiceByServiceId(serviceId.toInt());
}
