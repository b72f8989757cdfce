#pragma once

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/ApiRequestOwner.h"
#include "platform/foundation/Archivable.h"

#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class ApiRequest;

// The client side of one chat service that the server connects for the user's account: the
// service's description from the server, its connection state, the roster of its buddies, an
// archive file, the server requests that connect, disconnect, remove and fetch the roster, and
// five URLs that trigger its actions (mapped through the screen hooks). The settings screens
// build their rows from these values (ChatServiceSettingsRows).
//
// Services are always held by std::shared_ptr and made through chatServiceWithServiceObject() or
// a subclass's factory, which also map the action URLs. Requests, replies, state changes and
// notifications belong to the main thread. Other threads (searches, the network queue) may read
// the values and the roster: the roster is published as an immutable snapshot, replaced whole.
//
// Roster items are dictionaries with "id", "display_name", "presence", "presence_display",
// "pic_url", "proximity" and "chat_service", a non-owning reference to the service
// (rosterItemService() turns it back into the service).
class ChatService : public Archivable,
                    public ApiRequestDelegate,
                    public std::enable_shared_from_this<ChatService>
{
public:
    using Roster = std::shared_ptr<const QVariantList>;
    using WeakRef = std::weak_ptr<ChatService>;

    static const QString kReadyStateChangedNotification;
    static const QString kSettingsChangedNotification;
    static const QString kRosterChangedNotification;
    static const QString kArchiveExtension;
    static const QString kArchiveClassName;
    static const QString kChatServiceKey;
    // The action URLs' last components for the settings rows.
    static const QString kConnectAction;
    static const QString kDisconnectAction;
    static const QString kRemoveAction;

    explicit ChatService(const QVariantMap &serviceObject = {});

    // Whether a roster item's "presence" lets the buddy be picked as a recipient: false only for
    // a missing presence and for exactly "offline" or "unavailable" (an empty one is a presence).
    // The live search and the picker's tabs both follow this rule.
    static bool isPresencePickable(const QVariant &presence);
    ~ChatService() override;

    static std::shared_ptr<ChatService> chatServiceWithServiceObject(const QVariantMap &object);
    // Makes a T with the dictionary and maps its action URLs.
    template <typename T> static std::shared_ptr<T> create(const QVariantMap &serviceObject)
    {
        auto service = std::make_shared<T>(serviceObject);
        service->setUrlMappings();
        return service;
    }

    // The archived service of that name, with its recorded class; null when missing, refused or
    // not a service.
    static std::shared_ptr<ChatService> restore(const QString &name);
    // Deletes the archive of that name; never outside the documents folder.
    static void forgetSettings(const QString &name);
    // The archive's path for a service name: the name when it is one plain path component,
    // otherwise "service-<id>"; empty when neither gives a path inside the documents folder.
    static QString settingsFilePathFor(const QString &name, int serviceId);
    QString settingsFilePath() const;
    bool save();

    // Archivable.
    QString archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(ArchiveCoder &coder) const override;

    // Values.
    QVariantMap serviceObject() const;
    void setServiceObject(const QVariantMap &serviceObject);
    int serviceId() const;
    QString name() const;
    QString selectMode() const;
    QString dogearUrl() const;
    bool usesCustomAuthentication() const;
    // The current roster; null while the service is not ready.
    Roster rosterObjects() const;
    void setRosterObjects(Roster roster);
    QString userName() const;
    void setUserName(const QString &userName);
    bool isReady() const { return m_isReady; }
    bool isConnecting() const { return m_isConnecting; }
    bool isDisabled() const { return m_isDisabled; }
    int numberOfSuccessfulConnections() const { return m_numberOfSuccessfulConnections; }
    void setNumberOfSuccessfulConnections(int count) { m_numberOfSuccessfulConnections = count; }

    // Actions.
    virtual void connect();
    virtual void reconnect();
    virtual void disconnect();
    virtual void remove();
    virtual void add();
    void disable();
    void enable();
    virtual void getFullRoster();
    virtual void getFilteredRoster();
    void getRosterChanges();
    // The network's status changed (0 none, 1 Wi-Fi, 2 mobile).
    virtual void reachabilityChanged(int networkStatus);
    virtual void setIsReady(bool isReady);
    void setIsConnecting(bool isConnecting);
    void setIsDisabled(bool isDisabled) { m_isDisabled = isDisabled; }

    // Roster queries; safe from any thread.
    virtual bool isAvailable(const QString &destination) const;
    QVariantMap rosterObjectForUid(const QString &uid) const;
    virtual QString normalizedPhoneNumber(const QString &number) const;
    // The service a roster item belongs to, while it exists.
    static std::shared_ptr<ChatService> rosterItemService(const QVariantMap &item);

    // Request handling.
    virtual bool addServiceSpecificApiRequestParameters(ApiRequest *request);
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    bool handledApiRequestError(ApiRequest *request, const ApiRequestError &error) override;
    void getRosterComplete(ApiRequest *request);
    void getRosterChangesComplete(ApiRequest *request);

    void emitReadyStateChanged();
    void emitSettingsChanged();

    // Maps the five action URLs to this object; drops only this object's earlier holds, so a
    // service never takes the mappings of another object with the same id. An opened URL runs
    // on the newest mapped object of the id that still exists.
    void setUrlMappings();
    static QString actionUrl(int serviceId, const QString &action);

protected:
    // Sends the request from this thread; the service keeps it until its load ends.
    void sendRequest(std::unique_ptr<ApiRequest> request);
    std::unique_ptr<ApiRequest> makeRequest(const QString &methodName);

private:
    void connectComplete(ApiRequest *request);
    // Destroys the requests whose loads ended, once their callbacks have returned.
    void collectFinishedRequests();

    mutable std::mutex m_mutex;
    QVariantMap m_serviceObject;
    Roster m_rosterObjects;
    QString m_userName;
    std::atomic<bool> m_isReady = false;
    std::atomic<bool> m_isConnecting = false;
    std::atomic<bool> m_isDisabled = false;
    std::atomic<int> m_numberOfSuccessfulConnections = 0;
    // Declared last: destroyed first, so no reply reaches a half-destroyed service.
    ApiRequestOwner m_requests;
};

Q_DECLARE_METATYPE(ChatService::WeakRef)
