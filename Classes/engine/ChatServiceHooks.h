#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class ChatService;

// What recipients and address-book matching need from the chat services and their registry.
// The registry binds the real implementation at launch; until then there is no service, numbers
// stay as typed (a plain service's normalisation) and nothing is available.
//
// Roster items are dictionaries with at least "id", and optionally "display_name" and "pic_url".
// Implementations are called from the main thread, the network thread and the matching thread.
class ChatServiceHooks
{
public:
    virtual ~ChatServiceHooks() = default;

    // The first registered service with this id, disabled or not; null when there is none.
    virtual std::shared_ptr<ChatService> chatServiceByServiceId(int serviceId) = 0;
    virtual int serviceId(const ChatService &service) = 0;
    virtual QString name(const ChatService &service) = 0;
    virtual QString normalizedPhoneNumber(const ChatService &service, const QString &number) = 0;
    // A copy of the roster; empty while the service is not ready.
    virtual QVariantList rosterObjects(const ChatService &service) = 0;
    // The first roster item whose "id" equals `uid` exactly; empty when none.
    virtual QVariantMap rosterObjectForUid(const ChatService &service, const QString &uid) = 0;
    virtual bool isAvailable(const ChatService &service, const QString &destination) = 0;

    static void setShared(std::shared_ptr<ChatServiceHooks> hooks);
    static std::shared_ptr<ChatServiceHooks> shared();

    // Shortcuts over the bound hooks that answer the unbound defaults above.
    static std::shared_ptr<ChatService> serviceById(int serviceId);
    static int idOf(const ChatService &service);
    static QString nameOf(const ChatService &service);
    static QString normalize(const ChatService *service, const QString &number);
};
