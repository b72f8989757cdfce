#pragma once

#include "platform/net/URLRequestDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class SocialNetworkRequestDelegate;
class SocialNetworkSession;
class URLRequest;

// One call of a social-network method for a session ("users.hasAppPermission",
// "facebook.fql.query", ...), sent to the session's endpoint with the session key and the
// parameters. The result is a number or a list of records; a reply with an error, a failed load
// and a refused address all end as a failure with a text to show. The tag (`userInfo`) tells the
// delegate which call answered.
//
// The request deletes itself once it has reported (or been cancelled); its maker may forget the
// delegate first (clearDelegate) when it goes away sooner. Main thread only.
class SocialNetworkRequest : public QObject, private URLRequestDelegate
{
    Q_OBJECT

public:
    static SocialNetworkRequest *requestWithSession(SocialNetworkSession *session,
                                                    SocialNetworkRequestDelegate *delegate);
    ~SocialNetworkRequest() override;

    QVariant userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariant &userInfo) { m_userInfo = userInfo; }
    QString method() const { return m_method; }
    QVariantMap parameters() const { return m_parameters; }

    // Sends the call; a session without a key or an endpoint that is not https fails it (on the
    // next turn of the event loop).
    void call(const QString &method, const QVariantMap &parameters);
    // Stops the call; the delegate hears requestWasCancelled.
    void cancel();
    void clearDelegate() { m_delegate = nullptr; }

    // The result of a reply body: a number, a list of records, or an invalid value with `error`.
    static QVariant resultOfReply(const QByteArray &body, QString *error);
    // The network's query (run by its servers, in its own query language) for the user's friends
    // with their names and presence.
    static QString friendsWithPresenceQuery(const QString &uid);

private:
    SocialNetworkRequest(SocialNetworkSession *session, SocialNetworkRequestDelegate *delegate);
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;
    void fail(const QString &error);
    void finish();

    QPointer<SocialNetworkSession> m_session;
    SocialNetworkRequestDelegate *m_delegate = nullptr;
    QVariant m_userInfo;
    QString m_method;
    QVariantMap m_parameters;
    std::unique_ptr<URLRequest> m_request;
    bool m_done = false;
};
