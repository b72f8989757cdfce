/*
 * Runs one HTTP load at a time and turns the signals of a Qt reply into calls on a delegate.
 * send() clears the last results, checks the URL, builds the body and connects the reply and an
 * inactivity timer to private handlers. A load that finishes, times out, grows too long or is
 * cancelled first gives up its reply through detachReply(), so that late signals find nothing to
 * act on. A finished reply is copied into members, then judged by transport error, HTTP status and
 * response object, in that order.
 */
#include "URLRequest.h"

#include "AuthenticationChallenge.h"
#include "MultipartFormData.h"
#include "NetworkAccess.h"
#include "OneShotUploadDevice.h"
#include "URLRequestDelegate.h"
#include "URLResponse.h"

#include "platform/foundation/Localizer.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#if QT_CONFIG(ssl)
#include "TlsConfiguration.h"

#include <QSslConfiguration>
#include <QSslError>
#endif

namespace {

bool methodHasBody(const QByteArray &method)
{
    // The comparison is case-sensitive and relies on setHttpMethod() having upper-cased the name.
    return method == "POST" || method == "PUT" || method == "PATCH";
}

} // namespace

URLRequest::URLRequest() = default;

URLRequest::URLRequest(const QString &urlPath, URLRequestDelegate *delegate)
    : m_urlPath(urlPath), m_delegate(delegate)
{}

URLRequest::~URLRequest()
{
    // The signal handlers capture this, so the reply must be cut off before the members go.
    if (QNetworkReply *reply = detachReply())
        abandon(reply);
}

QString URLRequest::urlPath() const
{
    return m_urlPath;
}

void URLRequest::setUrlPath(const QString &urlPath)
{
    m_urlPath = urlPath;
}

QString URLRequest::httpMethod() const
{
    if (!m_httpMethod.isEmpty())
        return m_httpMethod;
    return m_parameters.isEmpty() && m_files.isEmpty() ? QStringLiteral("GET")
                                                       : QStringLiteral("POST");
}

void URLRequest::setHttpMethod(const QString &method)
{
    // An empty method brings back the choice made from parameters and files.
    m_httpMethod = method.toUpper();
}

void URLRequest::addFile(const QString &name, const QString &fileName, const QString &mimeType,
                         const QByteArray &data)
{
    m_files.append(File{name, fileName, mimeType, data});
}

bool URLRequest::isLoading() const
{
    std::lock_guard lock(m_mutex);
    return !m_reply.isNull();
}

QByteArray URLRequest::responseHeader(const QByteArray &name) const
{
    QByteArrayList values;
    // Two headers "Via: a" and "via: b" give "a, b"; a name that is absent gives an empty array.
    for (const Header &header : m_responseHeaders) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            values.append(header.second);
    }
    return values.join(", ");
}

QNetworkAccessManager *URLRequest::networkAccessManagerForCurrentThread()
{
    return NetworkAccess::managerForCurrentThread();
}

QByteArray URLRequest::makeBody(const QByteArray &method, QNetworkRequest &request) const
{
    // With a GET, parameters are left out here without notice, and no content type is set.
    if (!methodHasBody(method) || (m_parameters.isEmpty() && m_files.isEmpty()))
        return QByteArray();
    MultipartFormData form;
    // The map is sorted by key, so the fields go out in key order, not in the order they were
    // added. A value that has no string form, such as a map, becomes an empty field.
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it)
        form.appendField(it.key(), it.value().toString().toUtf8());
    for (const File &file : m_files)
        form.appendFile(file.name, file.fileName, file.mimeType, file.data);
    // The type must come from the same form as the body, because it names the boundary that
    // separates the parts.
    request.setHeader(QNetworkRequest::ContentTypeHeader, form.contentType());
    request.setRawHeader("MIME-Version", "1.0");
    return form.body();
}

bool URLRequest::send()
{
    // A second load would overwrite m_reply and m_timer while the first reply's handlers still
    // called into this object.
    if (isLoading()) {
        qWarning("URLRequest: send() while the request is still loading");
        return false;
    }
    // Cleared before the URL is checked, so that a refused send() does not leave the previous
    // reply's status and data to be read as its own.
    m_statusCode = 0;
    m_responseHeaders.clear();
    m_responseData.clear();
    m_bytesSent = 0;
    m_bytesExpected = -1;
    m_authenticationFailures = 0;
    m_certificateExpired = m_certificateNotYetValid = m_certificateRejected = false;

    // Goes through the virtual urlPath(), not m_urlPath, so that a URL computed by a subclass is
    // used.
    const QUrl url(urlPath());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        const bool bad = !url.isValid() || url.isEmpty() || url.isRelative();
        reportFailure(
            NetworkError::urlError(bad ? NetworkError::BadURL : NetworkError::UnsupportedURL));
        return false;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The two attributes above govern Qt's own cache; this header asks caches along the way not to
    // store the exchange.
    request.setRawHeader("Cache-Control", "no-store");
    // The default TLS configuration verifies the peer and its host name against the system's
    // trust store; nothing here relaxes it.
#if QT_CONFIG(ssl)
    request.setSslConfiguration(serviceTlsConfiguration(m_additionalCaCertificates));
#endif

    // Sent exactly once: a body that refuses to rewind (empty when there is nothing to send)
    // turns Qt's own resending into a failure. Qt streams the body, rather than buffering it
    // into a copy it can rewind, only when its length is known and buffering is off. HTTP/2 is
    // left out: its resending takes another path.
    const QByteArray method = httpMethod().toLatin1();
    // Must run before the request is sent, as it also writes the multipart headers into the
    // request.
    const QByteArray body = makeBody(method, request);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    auto *device = new OneShotUploadDevice(body);
    QNetworkReply *reply =
        networkAccessManagerForCurrentThread()->sendCustomRequest(request, method, device);
    // The reply does not exist until the device has been passed in, so ownership is settled only
    // now. As a child, the device lives as long as the reply that reads it and is deleted with it.
    device->setParent(reply);
    m_body = device;

    {
        std::lock_guard lock(m_mutex);
        m_reply = reply;
    }
    // Our own inactivity timer rather than the request's transfer timeout, whose timer can
    // still fire on a reply that was aborted.
    m_timer = new QTimer(reply);
    m_timer->setSingleShot(true);
    m_timer->setInterval(m_timeoutInterval);
    // The reply is the context object of this and the following connections, so deleting it also
    // ends them.
    QObject::connect(m_timer, &QTimer::timeout, reply, [this] { onTimeout(); });
    m_timer->start();
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, reply,
        [this](qint64 received, qint64 total) { onDownloadProgress(received, total); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [this](qint64 sent, qint64 total) { onUploadProgress(sent, total); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this] { onFinished(); });
#if QT_CONFIG(ssl)
    // Only noted for the error code; the errors are never ignored, so the handshake fails.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [this](const QList<QSslError> &errors) {
                         // One handshake can set several flags; errorOfReply() decides which one
                         // is reported.
                         for (const QSslError &error : errors) {
                             switch (error.error()) {
                             case QSslError::CertificateExpired:
                                 m_certificateExpired = true;
                                 break;
                             case QSslError::CertificateNotYetValid:
                                 m_certificateNotYetValid = true;
                                 break;
                             default:
                                 m_certificateRejected = true;
                                 break;
                             }
                         }
                     });
#endif
    // This signal comes from the manager, which other requests on the thread share. The handle is
    // kept because disconnecting the reply's own signals would not end this connection;
    // detachReply() does it.
    m_authenticationConnection = QObject::connect(
        networkAccessManagerForCurrentThread(), &QNetworkAccessManager::authenticationRequired,
        reply, [this](QNetworkReply *challenged, QAuthenticator *authenticator) {
            onAuthenticationRequired(challenged, authenticator);
        });

    if (m_delegate)
        m_delegate->requestDidStartLoad(this);
    // Still true when the delegate has cancelled the load from within requestDidStartLoad().
    return true;
}

void URLRequest::cancel()
{
    // Held until the cancellation is queued, so that the sending thread cannot detach the reply
    // between the check and its use.
    std::unique_lock lock(m_mutex);
    if (!m_reply)
        return;
    if (m_reply->thread() != QThread::currentThread()) {
        // The reply belongs to the sending thread; so does the cancellation.
        std::weak_ptr<void> alive = m_alive.watch();
        // With the reply as context, the call is dropped if the reply is deleted first. When it
        // runs, cancel() takes the same-thread path below, or returns if nothing is loading.
        QMetaObject::invokeMethod(
            m_reply,
            [this, alive] {
                if (!alive.expired())
                    cancel();
            },
            Qt::QueuedConnection);
        return;
    }
    // detachReply() locks the same mutex, which is not recursive, so keeping it here would
    // deadlock.
    lock.unlock();
    if (QNetworkReply *reply = detachReply())
        abandon(reply);
    if (m_delegate)
        m_delegate->requestDidCancelLoad(this);
}

QNetworkReply *URLRequest::detachReply()
{
    // Stays null when the load has already been taken away; onFinished() then does nothing.
    QNetworkReply *reply = nullptr;
    {
        std::lock_guard lock(m_mutex);
        reply = m_reply.data();
        m_reply.clear();
    }
    if (reply) {
        // After this, a challenge raised on the shared manager no longer reaches this request.
        QObject::disconnect(m_authenticationConnection);
        // The reply is deleted later, from the event loop, and its child timer could still fire
        // until then.
        if (m_timer)
            m_timer->stop();
    }
    m_timer.clear();
    return reply;
}

void URLRequest::abandon(QNetworkReply *reply)
{
    // abort() can emit finished while it runs, so the handlers have to be disconnected first.
    reply->disconnect();
    reply->abort();
    // Possibly inside one of its own signals: never delete it directly.
    reply->deleteLater();
}

void URLRequest::onUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    // Starting a running timer begins its interval anew: at 60 seconds, bytes moving at second 50
    // put the deadline at second 110. The (0, 0) report below counts as activity too.
    if (m_timer)
        m_timer->start();
    // Qt reports (0, 0) when there is nothing (more) to upload.
    if (bytesSent == 0 && bytesTotal == 0)
        return;
    m_bytesSent = bytesSent;
    m_bytesExpected = bytesTotal;
    if (m_delegate)
        m_delegate->requestDidUploadData(this, bytesSent, bytesTotal);
}

void URLRequest::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (m_timer)
        m_timer->start();
    // Stops as soon as the reply is known to be too long, announced or received, before it is
    // held in memory.
    if (bytesReceived <= m_maximumResponseBytes && bytesTotal <= m_maximumResponseBytes)
        return;
    // Reached when either number is over the limit. With 8 MiB (8388608 bytes), an announced
    // 9000000 fails at the first report, while exactly 8388608 passes. An unknown total is -1 and
    // never trips the check.
    if (QNetworkReply *reply = detachReply())
        abandon(reply);
    // onFinished() does not run for this load, so the status stays 0 and no headers or data are
    // kept.
    reportFailure(NetworkError::urlError(NetworkError::DataLengthExceedsMaximum));
}

void URLRequest::onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator)
{
    // The manager also announces challenges meant for other requests.
    if (reply != m_reply)
        return;
    // The count is taken before it is raised: the first challenge of a load carries 0, the second
    // 1, which shows that earlier credentials were not accepted.
    AuthenticationChallenge challenge(reply->url().host(), authenticator->realm(),
                                      m_authenticationFailures++);
    if (m_delegate) {
        std::weak_ptr<void> alive = m_alive.watch();
        m_delegate->didReceiveAuthenticationChallenge(this, challenge);
        // The delegate may have destroyed the request or cancelled the load. The token is tested
        // first because m_reply may be read only while the request exists.
        if (alive.expired() || reply != m_reply)
            return;
    }
    // Without a credential the authenticator is left untouched; Qt then ends the load with an
    // authentication error, reported as UserAuthenticationRequired.
    if (challenge.hasCredential()) {
        authenticator->setUser(challenge.user());
        authenticator->setPassword(challenge.password());
        // The server refused the request; it goes out again with the credentials.
        if (m_body)
            m_body->allowRewind();
    }
}

// An empty result does not mean success, only that the transport has nothing to report;
// onFinished() then goes by the status. Needs m_statusCode and the certificate flags of this load
// to be set already.
std::optional<NetworkError> URLRequest::errorOfReply(int networkError) const
{
    using E = QNetworkReply::NetworkError;
    switch (E(networkError)) {
    case E::NoError:
        return std::nullopt;
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
        return NetworkError::urlError(NetworkError::CannotConnectToHost);
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
        return NetworkError::urlError(NetworkError::NetworkConnectionLost);
    // For a 307 the status is set, so onFinished() goes on to its range check and reports
    // BadServerResponse.
    case E::ContentReSendError:
        // The body refused to be sent again: after a 307 or 308 answer, which the status tells,
        // or because the connection closed before the reply.
        if (m_statusCode > 0)
            return std::nullopt;
        return NetworkError::urlError(NetworkError::NetworkConnectionLost);
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
        return NetworkError::urlError(NetworkError::CannotFindHost);
    case E::TimeoutError:
    case E::ProxyTimeoutError:
        return NetworkError::urlError(NetworkError::TimedOut);
    case E::OperationCanceledError:
        return NetworkError::urlError(NetworkError::Cancelled);
    case E::SslHandshakeFailedError:
        // The gravest finding wins: a certificate both expired and signed by an unknown authority
        // is reported as untrusted, not as out of date.
        if (m_certificateRejected)
            return NetworkError::urlError(NetworkError::ServerCertificateUntrusted);
        if (m_certificateExpired)
            return NetworkError::urlError(NetworkError::ServerCertificateHasBadDate);
        if (m_certificateNotYetValid)
            return NetworkError::urlError(NetworkError::ServerCertificateNotYetValid);
        return NetworkError::urlError(NetworkError::SecureConnectionFailed);
    case E::InsecureRedirectError:
        return NetworkError::urlError(NetworkError::SecureConnectionFailed);
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return NetworkError::urlError(NetworkError::NotConnectedToInternet);
    case E::TooManyRedirectsError:
        return NetworkError::urlError(NetworkError::HTTPTooManyRedirects);
    // Decided before the status is considered, so a 401 is told as missing authentication rather
    // than as a bad response.
    case E::AuthenticationRequiredError:
    case E::ProxyAuthenticationRequiredError:
        return NetworkError::urlError(NetworkError::UserAuthenticationRequired);
    case E::ProtocolUnknownError:
        return NetworkError::urlError(NetworkError::UnsupportedURL);
    case E::ProtocolFailure:
        return NetworkError::urlError(NetworkError::CannotParseResponse);
    // A 404, for example, arrives as an error of its own, passes through here and leaves with no
    // transport error, as its status is above 0.
    default:
        break;
    }
    // Errors that come from the reply's HTTP status are told by the status itself.
    if (m_statusCode > 0)
        return std::nullopt;
    return NetworkError::urlError(NetworkError::Unknown);
}

void URLRequest::onFinished()
{
    // From here isLoading() is false, so the delegate may call send() again from the callbacks
    // below.
    QNetworkReply *reply = detachReply();
    if (!reply)
        return;
    // A load that got no HTTP answer has no such attribute, and toInt() then gives 0.
    m_statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_responseHeaders.clear();
    for (const auto &pair : reply->rawHeaderPairs())
        m_responseHeaders.append({pair.first, pair.second});
    // Applies the limit once more to what is waiting to be read. An overlong body is dropped, but
    // the status and headers stay available.
    const bool tooLong = reply->isOpen() && reply->bytesAvailable() > m_maximumResponseBytes;
    m_responseData = reply->isOpen() && !tooLong ? reply->readAll() : QByteArray();
    const int networkError = reply->error();
    // All that is needed has been copied by now. The reply is emitting finished at this moment, so
    // its deletion is left to the event loop.
    reply->disconnect();
    reply->deleteLater();

    if (tooLong) {
        reportFailure(NetworkError::urlError(NetworkError::DataLengthExceedsMaximum));
        return;
    }

    if (std::optional<NetworkError> error = errorOfReply(networkError)) {
        reportFailure(*error);
        return;
    }
    // Redirects that were not followed end up here as well, as anything outside 200 to 299 is a
    // failure.
    if (m_statusCode < 200 || m_statusCode > 299) {
        reportFailure(NetworkError{
            NetworkError::kURLErrorDomain, NetworkError::BadServerResponse,
            Localizer::localizedFormat(QStringLiteral("The server answered with HTTP status %d."),
                                       {m_statusCode})});
        return;
    }
    if (m_response) {
        // The response object runs only for a 2xx reply and can still turn it into a failure; the
        // delegate then hears of the failure and not of a finish.
        if (std::optional<NetworkError> error = m_response->processResponse(this, m_responseData)) {
            reportFailure(*error);
            return;
        }
    }
    if (m_delegate)
        m_delegate->requestDidFinishLoad(this);
}

void URLRequest::onTimeout()
{
    // Detaching first makes isLoading() false before the delegate is told.
    if (QNetworkReply *reply = detachReply())
        abandon(reply);
    reportFailure(NetworkError::urlError(NetworkError::TimedOut));
}

void URLRequest::reportFailure(const NetworkError &error)
{
    // Without a delegate the error is lost, since it is not stored. The callback may destroy the
    // request, so callers must not touch members after this.
    if (m_delegate)
        m_delegate->didFailLoadWithError(this, error);
}
