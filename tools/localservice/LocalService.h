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

    // Sign-up and terms (LocalSignUp.cpp). A free number may carry the country it belongs to
    // ("GB"); without one it is a United States number when it begins "+1". A registration
    // that names "number_from_country" takes the first free number of that country.
    void addFreeNumber(const QString &number, const QString &country);
    // The "number_from_country_list" that "initialize_settings" answers for the account (an empty
    // number: for devices that have no account yet); unset, the account's country or "US".
    void setNumberFromCountry(const QString &number, const QString &codes);
    // Whether "initialize_settings" tells the account that the terms changed; an upload that
    // carries the acceptance ("TermsAndConditionsAcceptDate") clears it and records the date.
    void setTermsStale(const QString &number, bool stale);
    bool termsStale(const QString &number) const;
    QString termsAcceptDate(const QString &number) const;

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
    // The interstitial pictures "initialize_settings" lists for a host ("header": the inbox,
    // "feature": the launcher), as the data element "<host>_interstitials" with the names
    // separated by commas; none is sent until set. "header=header-1,header-2" as text (answers
    // false for anything else).
    void setInterstitials(const QString &host, const QStringList &names);
    bool setInterstitialsFromText(const QString &text);

    // Contacts upload (LocalContacts.cpp): "upload_contacts" keeps the last "contacts.xml" that
    // each account sent, only when the whole document arrived and reads as XML with the root
    // "contacts" (anything else is refused and keeps nothing). The blacklist of an account goes
    // out as the "blacklisted_contacts" of its settings, the names joined by ",". An account's
    // uploads may also be refused with an error element, or cut off: the connection closes
    // without an answer and nothing is kept.
    enum class ContactsUploadMode { Accept, Refuse, CutOff };
    void setContactsUploadMode(const QString &number, ContactsUploadMode mode);
    // "accept", "refuse" or "cutoff"; answers false for anything else.
    bool setContactsUploadModeFromText(const QString &number, const QString &text);
    void setBlacklistedContacts(const QString &number, const QStringList &names);
    QStringList blacklistedContacts(const QString &number) const;
    // The document last kept for the account (empty when none), and how many were kept.
    QByteArray uploadedContacts(const QString &number) const;
    int contactsUploadCount(const QString &number) const;
    // Away mode (LocalAway.cpp): the "AwayMessages" JSON that "initialize_settings" gives (three
    // presets by default). An account's away flag and message are in its storedProfile()
    // ("is_away" "true" or "false", "away_message_text", "away_message_key", "away_duration"),
    // and "get_messages" answers its away flag.
    void setAwayMessages(const QString &json);
    // Settings screens (LocalSettingsScreens.cpp): "change_password" (the account's password for
    // later sign-ins; the rule is the client's: 8 to 15 letters and digits, both kinds), the
    // "AboutText" that "initialize_settings" sends, and the web pages the settings screens show
    // (GET "/terms.html", "/privacy.html", "/int.html", "/helptopics", each titled as
    // pageTitle() says).
    void setAboutText(const QString &text);
    QString aboutText() const;
    static QString pageTitle(const QString &path);
    QString password(const QString &number) const;

    // The push endpoint, started and stopped with the service: a message for a local account is
    // pushed to that account's devices.
    LocalPush &push();

    // Sharing (LocalSharing.cpp): the tell-a-friend templates "initialize_settings" gives as
    // "data" settings ("ShareViaTxtMsg" -> text; set empty to leave one out), and the microblog
    // endpoint at "/microblog/post", which keeps the "status" of every post it takes and answers
    // 200, or refuses them all with 503 while failing.
    static inline const QString kMicroblogPostPath = QStringLiteral("/microblog/post");
    void setShareTemplate(const QString &name, const QString &text);
    QMap<QString, QString> shareTemplates() const;
    void setMicroblogFailing(bool failing);
    QStringList microblogPosts() const;
    // Chat services (LocalChatServices.cpp). "get_supported_services" offers two plain services,
    // "Gtalk" (3) and "Jabber" (4), and the social network "Facebook" (7, custom authentication,
    // with the social network's application key), plus any added with addSupportedService.
    // "add_service" takes each plain service's test credentials (status OK and the user name),
    // answers "ERROR" for others and an error element for a service it refuses;
    // "connect_to_service", "disconnect_service" (or "disconnect_from_service"), "remove_service"
    // and "get_service_roster" act on the account's added services, and every connect is also
    // pushed as "connection_status". The social network connects with a session key that its
    // proxy issued.
    struct ChatBuddy
    {
        QString id;
        QString displayName;
        QString presence;
    };
    static constexpr int kGtalkServiceId = 3;
    static constexpr int kJabberServiceId = 4;
    static constexpr int kSocialServiceId = 7;
    static inline const QString kGtalkUser = QStringLiteral("me@gtalk.test");
    static inline const QString kGtalkPassword = QStringLiteral("gtalk-pass");
    static inline const QString kJabberUser = QStringLiteral("me@jabber.test");
    static inline const QString kJabberPassword = QStringLiteral("jabber-pass");
    // The social network's application key (public); its secret stays with the proxy.
    static inline const QString kSocialApiKey = QStringLiteral("5b7e0c2a9d41f3866c1e2a7b90d4f5e3");
    // The social network's test account.
    static inline const QString kSocialEmail = QStringLiteral("alex@social.test");
    static inline const QString kSocialPassword = QStringLiteral("social-pass");
    static inline const QString kSocialName = QStringLiteral("Alex Social");
    static constexpr qint64 kSocialUid = 100000123456789LL;
    // "add_service" for the service answers an error element ("service_unavailable").
    void refuseChatService(int serviceId);
    // A further entry of "get_supported_services" (attribute name -> value, written escaped).
    void addSupportedService(const QMap<QString, QString> &attributes);
    // The roster of a service for every account (replaces the default one).
    void setChatRoster(int serviceId, const QList<ChatBuddy> &roster);
    QList<ChatBuddy> chatRoster(int serviceId) const;
    // Changes a buddy's presence and pushes "roster_changed" to the accounts that added the
    // service.
    void setBuddyPresence(int serviceId, const QString &buddyId, const QString &presence);
    // The services an account added and has not removed.
    QList<int> addedChatServices(const QString &number) const;
    // The chat-service calls in order, as "<method> <service id>" (parameters never recorded).
    QStringList chatServiceCalls() const;
    // The session key "connect_to_service" last received for the social network.
    QString lastSocialSessionKey() const;

    // The social network stand-in, at baseUrl() + "/social": "login" (e-mail and password ->
    // a one-time token), the session proxy ("<application path>/facebookproxy.aspx", which turns
    // the token into a session key, secret and user id), "permission" (grants "xmpp_login"),
    // "method/users.hasAppPermission", "method/facebook.fql.query" (the user's name, the
    // friends) and "feed" (a post, kept for socialPosts()).
    QString socialUrl() const;
    struct SocialPost
    {
        qint64 uid = 0;
        QString message;
        QString attachment;
    };
    QList<SocialPost> socialPosts() const;
    // Whether the test account starts with "xmpp_login" granted (false: the dialog is asked).
    void setSocialPermissionGranted(bool granted);
    // The "mobileNumber" the proxy last received, decoded.
    QString lastProxyMobileNumber() const;
    // Every social-network method call fails with this message until cleared (empty).
    void setSocialMethodFailure(const QString &message);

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
    // Sign-up and terms (LocalSignUp.cpp): the free number a registration takes (removed from
    // the free list), or a null text; the profile a registration brings; the acceptance an upload
    // brings.
    QString takeFreeNumber(const QString &country);
    void keepRegistrationProfile(const QString &number, const Fields &fields);
    void recordTermsAcceptance(const QString &number, const QMap<QString, QString> &userData);
    QString numberFromCountryFor(const Account &account) const;
    // The single-quoted pairs of a "user_data" text (LocalSettings.cpp).
    static QMap<QString, QString> userDataPairs(const QString &text);
    // The "AwayMessages" data element; an account's stored away flag (LocalAway.cpp).
    QString awayMessagesElement() const;
    QString awayFlagOf(const QString &number) const;
    // Settings screens (LocalSettingsScreens.cpp).
    QByteArray changePassword(const Account &account, const Fields &fields);
    QString aboutTextData() const;
    static std::optional<FakeService::Reply> answerPage(const QString &path);
    // "get_auth_token", "register_device" and "forgot_password", which come before an account
    // is paired; nothing for other methods (LocalPairing.cpp).
    std::optional<QByteArray> answerPairing(const QString &method, const Fields &fields);
    std::optional<FakeService::Reply> answerAd(const QString &path);
    // The interstitial lists' data elements (LocalAds.cpp).
    QString interstitialsData() const;
    // "upload_contacts" (LocalContacts.cpp).
    FakeService::Reply uploadContacts(const Account &account, const FakeService::Request &request);
    // The account's blacklist as its settings give it (LocalContacts.cpp).
    QString blacklistSetting(const Account &account) const;
    FakeService::Reply answerMicroblog(const FakeService::Request &request);
    // The "data" settings of the tell-a-friend templates (under m_mutex).
    QString shareTemplatesElements() const;
    // Chat services and the social network (LocalChatServices.cpp).
    std::optional<QByteArray> answerChatService(const Account &account, const QString &method,
                                                const Fields &fields);
    std::optional<FakeService::Reply> answerSocial(const FakeService::Request &request,
                                                   const QString &method);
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
    QMap<QString, QString> m_freeNumberCountries;
    QMap<QString, QString> m_numberFromCountry;
    QStringList m_staleTerms;
    QMap<QString, QString> m_termsAccepted;
    QStringList m_refusedVersions;
    QMap<QString, QString> m_passwords;
    QMap<QString, std::pair<AdMode, int>> m_adModes;
    QMap<QString, int> m_adRequests;
    QString m_adNetworks = QStringLiteral("smaato,mobclix");
    QMap<QString, QStringList> m_interstitials;
    QMap<QString, ContactsUploadMode> m_contactsUploadModes;
    QMap<QString, QStringList> m_blacklistedContacts;
    QMap<QString, QByteArray> m_uploadedContacts;
    QMap<QString, int> m_contactsUploadCounts;
    // Null: the default presets.
    QString m_awayMessages;
    static QMap<QString, QString> defaultShareTemplates();
    QMap<QString, QString> m_shareTemplates = defaultShareTemplates();
    bool m_microblogFailing = false;
    QStringList m_microblogPosts;
    QString m_aboutText = QStringLiteral(
        "Kolvo gives you a phone number for texting from this computer. This copy talks to the "
        "Kolvo local service.");
    // Chat services: refused ids, further entries, rosters, added services per account, calls.
    QList<int> m_refusedChatServices;
    QList<QMap<QString, QString>> m_extraServices;
    QMap<int, QList<ChatBuddy>> m_rosters;
    QMap<QString, QList<int>> m_addedServices;
    QStringList m_chatServiceCalls;
    QString m_lastSocialSessionKey;
    // The social network: one-time tokens, sessions (key -> secret), granted permission, posts.
    QStringList m_socialTokens;
    QMap<QString, QString> m_socialSessions;
    bool m_socialGranted = false;
    QList<SocialPost> m_socialPosts;
    QString m_lastProxyMobileNumber;
    QString m_socialMethodFailure;
};

// The reply documents of the local service.
namespace LocalServiceXml {
QString escaped(const QString &text);
// "<response>" around `inner`, with the XML declaration.
QByteArray document(const QString &inner);
QByteArray errorDocument(const QString &id, const QString &message);
} // namespace LocalServiceXml
