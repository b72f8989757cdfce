#pragma once

#include "tools/fakeservice/FakeService.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class LocalPush;

// A small stand-in for the service's server on 127.0.0.1, built on the test service's HTTP,
// multipart and signature code. It keeps accounts and their messages in memory: a message sent
// to a local account waits in that account's box until it is fetched with "get_messages" and
// deleted with "delete_messages"; any other destination is answered "pending". A "send_message"
// that repeats a "client_message_id" of the same account is the same message: it is answered as
// the first time, with the same server id, and is neither stored nor pushed again.
//
// Threading: requests are answered on the server's thread; every member may be called from any
// thread.
class LocalService
{
public:
    struct Account
    {
        QString number;
        QString authToken;
        // Empty: any device.
        QString deviceId;
    };

    struct StoredMessage
    {
        qint64 serverMessageId = 0;
        QString source;
        QString destination;
        QString text;
        QString timeStamp;
    };

    // The catalogue that "initialize_settings" offers, by product id.
    // They are the packs "add_product" installs (LocalProducts.cpp); the catalogue gives their
    // titles, descriptions, prices and preview addresses (LocalStore.cpp).
    static inline const QString kThemeProductId = QStringLiteral("theme_aurora");
    static inline const QString kSoundProductId = QStringLiteral("sound_pack_chimes");
    static inline const QString kAdFreeProductId = QStringLiteral("adfree");

    // The server ids start above 2^32, so that clients meet 64-bit ids from the first message.
    static constexpr qint64 kFirstServerMessageId = 4294967296LL + 1;

    LocalService();
    ~LocalService();

    void addAccount(const Account &account);
    // Accounts from a JSON file: {"accounts": [{"number": ..., "auth_token": ..., "device_id":
    // ...}]}. Answers false (and adds nothing) when the file cannot be read or is malformed.
    bool addAccountsFromFile(const QString &path);

    // Listens on ephemeral ports of 127.0.0.1, the API over HTTPS and the push endpoint over WSS
    // with `identity` (a certificate for 127.0.0.1), or both plain without one; answers false
    // when it cannot.
    bool start(const std::optional<ServerIdentity> &identity = std::nullopt);
    void stop();
    int port() const;
    QString baseUrl() const;

    // The messages the service holds, in arrival order.
    QList<StoredMessage> messages() const;
    // Called on the server's thread for each message stored for a local account, as it is
    // stored (the local service prints them for the person or script running it).
    void setMessageObserver(std::function<void(const StoredMessage &message)> observer);
    // The settings and profile values an account stored with "update_settings", under the names
    // "get_user_data" answers with.
    QMap<QString, QString> storedProfile(const QString &number) const;

    // Pairing (LocalPairing.cpp): numbers a new registration may take, and client versions
    // refused with "VERSIONNOTSUPPORTED".
    void addFreeNumber(const QString &number);
    // The password that signs a new device in with the account's number.
    void setPassword(const QString &number, const QString &password);
    void refuseClientVersion(const QString &version);

    // Ads (LocalAds.cpp): a banner endpoint per network word at "/ads/<word>/banner" that fills
    // (a picture and a landing address on this service), answers "no fill" (204), or delays its
    // banner by `delayMs`; every network fills until told otherwise. "initialize_settings" gives
    // the "AdNetworks" text set here ("smaato,mobclix" by default).
    enum class AdMode { Fill, NoFill, Delay };
    void setAdMode(const QString &network, AdMode mode, int delayMs = 0);
    // "smaato=nofill", "mobclix=fill", "iad=delay:3000"; answers false for anything else.
    bool setAdModeFromText(const QString &text);
    void setAdNetworks(const QString &text);
    QString adNetworks() const;
    // Banners served, by network word.
    int adRequestCount(const QString &network) const;

    // The push endpoint, started and stopped with the service: a message for a local account is
    // pushed to that account's devices.
    LocalPush &push();

private:
    using Fields = QMultiMap<QString, QString>;
    std::optional<FakeService::Reply> answer(const FakeService::Request &request);
    QByteArray getMessages(const Account &account, const Fields &fields);
    QByteArray sendMessage(const Account &account, const Fields &fields);
    QByteArray deleteMessages(const Account &account, const Fields &fields);
    // "add_product": the pack named by "product_id" (LocalProducts.cpp).
    QByteArray addProduct(const Account &account, const Fields &fields);
    // Settings and profile (LocalSettings.cpp).
    QByteArray initializeSettings(const Account &account, const Fields &fields);
    QByteArray updateSettings(const Account &account, const Fields &fields);
    QByteArray logData(const Account &account, const Fields &fields);
    QByteArray getUserData(const Account &account);
    // "get_auth_token", "register_device" and "forgot_password", which come before an account
    // is paired; nothing for other methods (LocalPairing.cpp).
    std::optional<QByteArray> answerPairing(const QString &method, const Fields &fields);
    std::optional<FakeService::Reply> answerAd(const QString &path);
    // The store (LocalStore.cpp): the catalogue's "products" element and the preview files
    // under "/store/".
    QString storeProductsElement() const;
    std::optional<FakeService::Reply> answerStore(const QString &path);
    // The account the request speaks for, or an error element.
    std::optional<Account> authenticate(const Fields &fields, QByteArray *error) const;

    FakeService m_http;
    std::unique_ptr<LocalPush> m_push;
    mutable std::mutex m_mutex;
    QList<Account> m_accounts;
    QList<StoredMessage> m_messages;
    std::function<void(const StoredMessage &message)> m_messageObserver;
    qint64 m_nextServerMessageId = kFirstServerMessageId;
    // "send_message" answers by sending account and "client_message_id".
    QMap<std::pair<QString, QString>, QByteArray> m_sentByClientId;
    // Per account number: its profile and settings, and its last log upload.
    QMap<QString, QMap<QString, QString>> m_profiles;
    QMap<QString, QMap<QString, QString>> m_logs;
    // Pairing: auth tokens issued by "get_auth_token" and not yet registered, free numbers and
    // refused versions.
    QStringList m_issuedAuthTokens;
    QStringList m_freeNumbers;
    QStringList m_refusedVersions;
    QMap<QString, QString> m_passwords;
    QMap<QString, std::pair<AdMode, int>> m_adModes;
    QMap<QString, int> m_adRequests;
    QString m_adNetworks = QStringLiteral("smaato,mobclix");
};

// The reply documents of the local service.
namespace LocalServiceXml {
QString escaped(const QString &text);
// "<response>" around `inner`, with the XML declaration.
QByteArray document(const QString &inner);
QByteArray errorDocument(const QString &id, const QString &message);
} // namespace LocalServiceXml
