#pragma once

#include "NetworkError.h"
#include "platform/foundation/LifetimeToken.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;
class OneShotUploadDevice;
class URLRequestDelegate;
class URLResponse;

// One HTTP(S) request, sent on the calling thread's own network access manager and answered
// through its delegate on that same thread, whose event loop must turn until the load ends.
//
// A POST (or PUT, PATCH) carries the parameters and files as a multipart/form-data body
// (RFC 7578): one field per parameter, its value as UTF-8 text, then one part per file. Replies
// are never cached. TLS uses the system's trust store with host-name checks, and certificate
// errors are never ignored: they fail the load. A load that transfers nothing for the timeout
// interval fails with NetworkError::TimedOut.
//
// Every load reaches the server at most once. Qt's HTTP stack would send a request again by
// itself when the connection closes before any byte of the reply; every request therefore goes
// out with a body that cannot be rewound (empty for a GET), over HTTP/1.1, so that such a load
// fails with NetworkError::NetworkConnectionLost instead. Redirects with 301, 302 and 303 are
// followed with a GET; a 307 or 308, which would send the body again, ends the load with its
// status. An answered authentication challenge sends the request once more: the server refused
// the first one.
//
// A reply longer than maximumResponseBytes() (received or announced) ends the load at once with
// NetworkError::DataLengthExceedsMaximum.
//
// Threading: send(), the destructor and every other member except cancel() and isLoading() belong
// to the thread that sends. cancel() may be called from any thread; from another thread it is
// carried out on the sending thread. Destroying an unfinished request aborts it silently.
class URLRequest
{
public:
    struct File
    {
        QString name;
        QString fileName;
        QString mimeType;
        QByteArray data;
    };
    using Header = std::pair<QByteArray, QByteArray>;

    static constexpr std::chrono::milliseconds kDefaultTimeoutInterval{60000};
    // Replies are XML documents of the service: a 1,000-message reply is well under 1 MiB, and
    // the reply tree takes many times the bytes it is read from.
    static constexpr qint64 kDefaultMaximumResponseBytes = 8 * 1024 * 1024;

    URLRequest();
    explicit URLRequest(const QString &urlPath, URLRequestDelegate *delegate = nullptr);
    URLRequest(const URLRequest &) = delete;
    URLRequest &operator=(const URLRequest &) = delete;
    virtual ~URLRequest();

    // The URL the request goes to; subclasses may compute it. Only http and https are sent.
    virtual QString urlPath() const;
    void setUrlPath(const QString &urlPath);

    // The method set, else "POST" when there are parameters or files, else "GET".
    QString httpMethod() const;
    void setHttpMethod(const QString &method);

    // Field name -> text. Sent in the body of a POST, PUT or PATCH; other methods leave them to
    // the URL.
    QVariantMap &parameters() { return m_parameters; }
    const QVariantMap &parameters() const { return m_parameters; }

    // A further part of the multipart body, after the fields.
    void addFile(const QString &name, const QString &fileName, const QString &mimeType,
                 const QByteArray &data);
    QList<File> files() const { return m_files; }

    // Not owned: it must outlive the request's loads, or be cleared first.
    URLRequestDelegate *delegate() const { return m_delegate; }
    void setDelegate(URLRequestDelegate *delegate) { m_delegate = delegate; }

    // Reads the body of a successful reply before the finish is reported.
    std::shared_ptr<URLResponse> response() const { return m_response; }
    void setResponse(std::shared_ptr<URLResponse> response) { m_response = std::move(response); }

    std::chrono::milliseconds timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(std::chrono::milliseconds interval) { m_timeoutInterval = interval; }

    qint64 maximumResponseBytes() const { return m_maximumResponseBytes; }
    void setMaximumResponseBytes(qint64 bytes) { m_maximumResponseBytes = bytes; }

    // Authorities trusted for this request in addition to the system's, for tests that run a
    // server of their own. Certificates are still checked in full (dates, host name).
    QList<QSslCertificate> additionalCaCertificates() const { return m_additionalCaCertificates; }
    void setAdditionalCaCertificates(const QList<QSslCertificate> &certificates)
    {
        m_additionalCaCertificates = certificates;
    }

    // Starts the load; answers false when it is already loading, or when the URL cannot be sent
    // (reported at once through didFailLoadWithError).
    bool send();
    // Aborts the load in flight and reports requestDidCancelLoad; does nothing when not loading.
    void cancel();
    bool isLoading() const;

    // Of the last reply: its HTTP status (0 before a reply), headers and body.
    int responseStatusCode() const { return m_statusCode; }
    QList<Header> responseHeaders() const { return m_responseHeaders; }
    // Case-insensitive; several headers of one name are joined with ", ".
    QByteArray responseHeader(const QByteArray &name) const;
    QByteArray responseData() const { return m_responseData; }

    // Upload progress of the current or last load; expected is -1 when not known.
    qint64 totalBytesSent() const { return m_bytesSent; }
    qint64 totalBytesExpected() const { return m_bytesExpected; }

    // The calling thread's manager (NetworkAccess::managerForCurrentThread()).
    static QNetworkAccessManager *networkAccessManagerForCurrentThread();

private:
    // The body to send (multipart fields and files, or nothing) with its headers in `request`.
    QByteArray makeBody(const QByteArray &method, QNetworkRequest &request) const;
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);
    void onFinished();
    void onTimeout();
    // Takes the reply in flight away from the request: no signal of it reaches us any more.
    QNetworkReply *detachReply();
    static void abandon(QNetworkReply *reply);
    std::optional<NetworkError> errorOfReply(int networkError) const;
    void reportFailure(const NetworkError &error);

    QString m_urlPath;
    QString m_httpMethod;
    QVariantMap m_parameters;
    QList<File> m_files;
    URLRequestDelegate *m_delegate = nullptr;
    std::shared_ptr<URLResponse> m_response;
    std::chrono::milliseconds m_timeoutInterval = kDefaultTimeoutInterval;
    qint64 m_maximumResponseBytes = kDefaultMaximumResponseBytes;
    QList<QSslCertificate> m_additionalCaCertificates;

    // Guards m_reply against cancel() from other threads; only the sending thread changes it.
    mutable std::mutex m_mutex;
    // Guarded: the manager deletes its replies when the sending thread ends.
    QPointer<QNetworkReply> m_reply;
    // The body of the reply in flight (its child).
    QPointer<OneShotUploadDevice> m_body;
    QMetaObject::Connection m_authenticationConnection;
    // Child of the reply in flight; restarted by every transfer of bytes.
    QPointer<QTimer> m_timer;
    int m_authenticationFailures = 0;
    bool m_certificateExpired = false;
    bool m_certificateNotYetValid = false;
    bool m_certificateRejected = false;

    int m_statusCode = 0;
    QList<Header> m_responseHeaders;
    QByteArray m_responseData;
    qint64 m_bytesSent = 0;
    qint64 m_bytesExpected = -1;

    // Queued work checks it on the sending thread, where the request is destroyed, before
    // touching the request.
    LifetimeToken m_alive;
};
