#pragma once

#include "platform/foundation/LifetimeToken.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLRequestDelegate.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class ApiRequestDelegate;
class ApiRequestOwner;
class XMLResponse;

// One call of the service's API: a signed POST to "<scheme>://<server>/<path>/<method>.aspx"
// whose reply is an XML document (AppXMLResponse). The request is its own URL-request delegate:
// it reports an "error" element of the reply (to its delegate, else by opening the error's page,
// else by an alert), records the server's clock and build, and forwards every callback to its
// apiRequestDelegate on the thread that executed it.
//
// Every request carries "invocation_id", "api_key" and the class's default parameters as they
// were when it was made; the caller adds the method's own parameters and calls execute(), which
// signs what is there ("api_sig"). Parameters added after execute() are not signed.
//
// The class keeps the values that every request starts from: the default parameters, and the
// default server and application path. They are written from the main thread and from the
// network thread, so each access is locked and readers get copies.
class ApiRequest : public URLRequest, private URLRequestDelegate
{
public:
    // Not retained: the request stops calling a delegate once it is destroyed. Objects that
    // send requests hold them in an ApiRequestOwner, which also cancels them when it goes.
    static std::unique_ptr<ApiRequest>
    apiRequestWithMethodName(const QString &methodName, ApiRequestDelegate *apiRequestDelegate);
    ApiRequest(const QString &methodName, ApiRequestDelegate *apiRequestDelegate);
    ~ApiRequest() override;

    QString methodName() const { return m_methodName; }
    // Null once the delegate is destroyed.
    ApiRequestDelegate *apiRequestDelegate() const;
    void setApiRequestDelegate(ApiRequestDelegate *delegate);
    QString publicKey() const { return m_publicKey; }
    int invocationId() const { return m_invocationId; }
    QString server() const { return m_server; }
    QString applicationPath() const { return m_applicationPath; }

    // Computed and signed on the first call (execute() makes it), then fixed.
    QString urlPath() const override;
    // The reply tree's reader; nullptr when the response is not an XML one.
    XMLResponse *xmlResponse() const;

    // Records the call as the last action and sends the request on the calling thread, whose
    // event loop must turn until a callback ends the load. It is sent once, never retried.
    void execute();

    // Lower-case hexadecimal MD5 of the signing key followed by each parameter's name and value,
    // the names in the collation order of "en_US" (the same on every machine), with no
    // separator and no escaping.
    static QString signatureForParameters(const QVariantMap &parameters, const QString &signingKey);
    static QStringList sortedParameterNames(const QVariantMap &parameters);

    static QVariantMap defaultParameters();
    static QString defaultParameter(const QString &name);
    // A null value removes the parameter.
    static void setDefaultParameter(const QString &name, const QString &value);
    static void removeDefaultParameter(const QString &name);

    static QString defaultServer();
    static void setDefaultServer(const QString &server);
    static QString defaultApplicationPath();
    static void setDefaultApplicationPath(const QString &path);

    // Forgets every class default and starts the invocation ids again at 1 (tests).
    static void resetClassDefaults();

private:
    friend class ApiRequestOwner;

    void fixUrlAndSignature();
    // Tells the owner, after the delegate has heard of it, that the load ended.
    void reportLoadEnded();

    void requestDidStartLoad(URLRequest *request) override;
    void requestDidUploadData(URLRequest *request, qint64 bytesSent, qint64 bytesTotal) override;
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;
    void didReceiveAuthenticationChallenge(URLRequest *request,
                                           AuthenticationChallenge &challenge) override;
    void recordServerClockAndBuild();

    QString m_methodName;
    ApiRequestDelegate *m_apiRequestDelegate = nullptr;
    std::weak_ptr<void> m_apiRequestDelegateToken;
    // Set by the owner that holds the request; called once a load has ended.
    std::function<void(ApiRequest *)> m_loadEnded;
    QString m_publicKey;
    // Enters the signature only; never sent, stored or logged.
    QString m_privateKey;
    int m_invocationId = 0;
    QString m_server;
    QString m_applicationPath;
    bool m_urlFixed = false;
    QString m_fixedUrlPath;
    // A delegate may destroy the request from a callback; what follows checks this first.
    LifetimeToken m_alive;
};
