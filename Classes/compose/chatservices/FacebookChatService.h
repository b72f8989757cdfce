#pragma once

#include "Classes/engine/ChatService.h"
#include "platform/services/SocialNetworkDialogDelegate.h"
#include "platform/services/SocialNetworkRequestDelegate.h"
#include "platform/services/SocialNetworkSessionDelegate.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class SocialNetworkDialog;
class SocialNetworkRequest;
class SocialNetworkSession;
class TableItem;

// The social network's chat as a chat service. The person signs in to the social network on the
// device (its login dialog); the service checks that the application holds the extended
// permission "xmpp_login" (asking with the permission dialog when not) and hands the session's
// key and secret to the service's own server with "connect_to_service", which then runs the chat
// for the person. The session is made through the service's proxy (https, the account's number
// percent-encoded), so the application's secret never reaches the device.
//
// The last session key is kept for the next launch in an owner-only file
// (Settings::facebookSessionKey), never logged, and forgotten when the service is removed or a
// request to the social network fails. A relaunch resumes the kept session or connects with the
// kept key, without a dialog.
//
// Made by name ("Facebook") from the table of service classes, or restored from its archive.
// Main thread.
class FacebookChatService : public ChatService,
                            public SocialNetworkSessionDelegate,
                            public SocialNetworkRequestDelegate,
                            public SocialNetworkDialogDelegate
{
public:
    static const QString kArchiveClassName;
    static const QString kServiceName;
    static const QString kPermission;
    static const QString kGetUsernameTag;
    static const QString kGetFriendsTag;
    static const QString kHasPermissionTag;

    explicit FacebookChatService(const QVariantMap &serviceObject = {});
    ~FacebookChatService() override;

    QString archiveClassName() const override { return kArchiveClassName; }

    // ChatService.
    void add() override;
    void connect() override;
    void reconnect() override;
    void disconnect() override;
    void remove() override;
    void setIsReady(bool isReady) override;
    bool addServiceSpecificApiRequestParameters(ApiRequest *request) override;
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;

    void login();
    void logout();
    void getSession();
    void releaseFacebookSession();
    void connectThroughTeravox();
    void getFacebookUsername();
    void getFriends();

    SocialNetworkSession *session() const { return m_session.get(); }
    QString fbUsername() const { return m_fbUsername; }
    void setFbUsername(const QString &name) { m_fbUsername = name; }
    // The session proxy's address for this account: the configured proxy with "mobileNumber",
    // percent-encoded.
    static QString sessionProxyUrl();

    // The settings screens' section: "Facebook (<name>)" when ready, "Facebook" while
    // connecting, "Facebook Not Ready" otherwise; and its rows.
    QString settingsSectionTitle() const;
    QList<std::shared_ptr<TableItem>> settingsItems() const;

    // SocialNetworkSessionDelegate.
    void sessionDidLogin(SocialNetworkSession *session, qint64 uid) override;
    void sessionDidNotLogin(SocialNetworkSession *session, bool cancelled) override;
    // SocialNetworkRequestDelegate.
    void requestDidLoad(SocialNetworkRequest *request, const QVariant &result) override;
    void requestDidFail(SocialNetworkRequest *request, const QString &error) override;
    void requestWasCancelled(SocialNetworkRequest *request) override;
    // SocialNetworkDialogDelegate (the permission dialog).
    void dialogDidSucceed(SocialNetworkDialog *dialog) override;
    void dialogDidCancel(SocialNetworkDialog *dialog) override;
    void dialogDidFail(SocialNetworkDialog *dialog, const QString &error) override;

private:
    SocialNetworkRequest *startRequest(const QString &tag, const QString &method,
                                       const QVariantMap &parameters);
    void showDialog(SocialNetworkDialog *dialog);
    void forgetRequest(SocialNetworkRequest *request);
    void showFailure(const QString &message);

    std::unique_ptr<SocialNetworkSession> m_session;
    QString m_fbUsername;
    QList<QPointer<SocialNetworkRequest>> m_socialRequests;
    QList<QPointer<SocialNetworkDialog>> m_dialogs;
    bool m_retriedConnect = false;
};
