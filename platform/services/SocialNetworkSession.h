#pragma once

#include "platform/net/URLRequestDelegate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class SocialNetworkSessionDelegate;
class URLRequest;

// The social network's session for one application key. The session is made through the
// application's own proxy (`proxyUrl`, https only): the proxy holds the application's secret and
// turns the sign-in's one-time token into a session key, a session secret and the user's id, so
// that the secret never reaches the device. `endpointUrl` (https only) is the social network's
// address for the login, permission, method and feed calls of the dialogs and requests.
//
// A connected session is kept for resume() in an owner-only file (storagePath()); logout()
// removes it. Neither the key nor the secret is ever logged.
//
// The delegates are not owned: each removes itself before it goes. Main thread only.
class SocialNetworkSession : public QObject, private URLRequestDelegate
{
    Q_OBJECT

public:
    SocialNetworkSession(const QString &apiKey, const QString &proxyUrl, const QString &endpointUrl,
                         SocialNetworkSessionDelegate *delegate);
    ~SocialNetworkSession() override;

    // An address the session talks to: https with a host.
    static bool isAcceptableUrl(const QString &url);
    // Where connected sessions are kept; the default is in the data folder.
    static QString storagePath();
    static void setStoragePath(const QString &path);
    // Removes the kept session, with or without a session object (the service using it goes).
    static void forgetKeptSession();

    void addDelegate(SocialNetworkSessionDelegate *delegate);
    void removeDelegate(SocialNetworkSessionDelegate *delegate);
    QList<SocialNetworkSessionDelegate *> delegates() const { return m_delegates; }

    QString apiKey() const { return m_apiKey; }
    QString proxyUrl() const { return m_proxyUrl; }
    QString endpointUrl() const { return m_endpointUrl; }
    QString sessionKey() const { return m_sessionKey; }
    QString sessionSecret() const { return m_sessionSecret; }
    qint64 uid() const { return m_uid; }
    bool isConnected() const { return !m_sessionKey.isEmpty(); }

    // Takes up the kept session of the same application key; true when there was one, and the
    // delegates then hear sessionDidLogin (on the next turn of the event loop).
    bool resume();
    // Forgets the session and its kept copy; the delegates hear will- and did-logout when it was
    // connected.
    void logout();

    // The login dialog's outcome: a one-time token to exchange through the proxy, or an end
    // without one.
    void beginSessionWithLoginToken(const QString &token);
    void loginEnded(bool cancelled);
    // True while the proxy exchange is in flight.
    bool isLoggingIn() const;

private:
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;
    void connected(const QString &key, const QString &secret, qint64 uid, bool keep);
    void notifyDidNotLogin(bool cancelled);

    QString m_apiKey;
    QString m_proxyUrl;
    QString m_endpointUrl;
    QString m_sessionKey;
    QString m_sessionSecret;
    qint64 m_uid = 0;
    QList<SocialNetworkSessionDelegate *> m_delegates;
    std::unique_ptr<URLRequest> m_exchange;
};
