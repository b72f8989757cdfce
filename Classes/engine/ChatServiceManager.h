#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <mutex>

class ChatService;
struct Notification;

// The one registry of chat services: the services in insertion order (disabled ones stay listed),
// found by id, restored from their archives at start, told of network changes, and the source of
// the buddy names and pictures that stored recipients show.
//
// Created and changed on the main thread. Other threads (searches, the network queue, matching)
// read the list: chatServices() hands out the current snapshot, which is replaced whole on every
// change.
//
// Start-up restores the archives in the order of their file names, so that the registry's order
// is the same on every machine (after the built-in service 0 that each start creates first).
class ChatServiceManager
{
public:
    using List = QList<std::shared_ptr<ChatService>>;

    static const QString kChatServiceAddedNotification;
    static const QString kChatServiceRemovedNotification;

    // Created on first use and never freed.
    static ChatServiceManager &sharedInstance();
    // Frees the registry; the next sharedInstance() starts afresh from the archives (tests).
    static void resetSharedInstanceForTesting();

    // Adds ChatService and the built-in services to the keyed archives' fixed table.
    static void registerArchiveClasses();
    // The service archived in the file; null for a missing, corrupt or foreign archive.
    static std::shared_ptr<ChatService> restoreFromFile(const QString &path);

    ~ChatServiceManager();

    List chatServices() const;
    void addChatService(const std::shared_ptr<ChatService> &service);
    void removeChatService(const std::shared_ptr<ChatService> &service);
    void disableChatService(const std::shared_ptr<ChatService> &service);
    // The first listed service with the id, disabled or not.
    std::shared_ptr<ChatService> chatServiceByServiceId(int serviceId) const;
    // The same for an id as the server or a push writes it; null unless it is a plain decimal
    // number, so that a missing or garbled id never names service 0.
    std::shared_ptr<ChatService> chatServiceByServiceIdText(const QString &serviceId) const;
    void reconnectAll();
    // Copies the roster's names and pictures into the stored recipients of the service.
    void rosterChanged(const Notification &notification);

private:
    ChatServiceManager();
    void restoreArchives();

    mutable std::mutex m_mutex;
    std::shared_ptr<const List> m_chatServices = std::make_shared<const List>();
};
