#pragma once

#include "tools/fakeservice/CertificateAuthority.h"

#include <QByteArray>
#include <QList>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// A stand-in for the service: an HTTP server on 127.0.0.1 (an ephemeral port) that runs on its
// own thread, answers each path from scripted replies and records every request it receives.
// Multipart (form-data) and urlencoded bodies are taken apart into fields and files.
//
// Threading: the server thread records and answers; every member may be called from any thread.
class FakeService
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/xml; charset=utf-8";
        // Further response headers (name, value).
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Waits this long before answering (ends early when the service stops).
        int delayMs = 0;
        // Holds the connection open without an answer until the service stops.
        bool neverAnswer = false;
        // Reads (and records) the request, then closes the connection without a byte of answer,
        // as a server that fails while handling it does.
        bool closeWithoutAnswer = false;
        // Sends the body in chunks without announcing its length (no Content-Length).
        bool chunked = false;
    };

    // A certificate for startWithAuthoritySignedCertificate(), signed by the service's own
    // authority (authorityCertificatePem()).
    struct Certificate
    {
        // The name the certificate is for, as a subject alternative name ("IP:127.0.0.1",
        // "DNS:other.example"); its common name is the part after the colon.
        QString subjectAlternativeName = QStringLiteral("IP:127.0.0.1");
        // Validity, in seconds from now; the default is from an hour ago for a day.
        qint64 validFromSeconds = -3600;
        qint64 validUntilSeconds = 24 * 3600;
    };

    struct File
    {
        QString name;
        QString fileName;
        QString contentType;
        QByteArray data;
    };

    struct Request
    {
        QString method;
        QString path;
        // Query parameters of the URL.
        QMultiMap<QString, QString> query;
        // Form fields of a multipart or urlencoded body.
        QMultiMap<QString, QString> fields;
        QList<File> files;
        // Header names in lower case.
        QMultiMap<QString, QString> headers;
        // The raw body; empty for multipart bodies, which are recorded as fields and files.
        QByteArray body;

        QString header(const QString &name) const { return headers.value(name.toLower()); }
    };

    // Sees each request before the scripted reply is chosen; a reply it answers is sent instead
    // (for example a rejected signature). Runs on the server thread.
    using Validator = std::function<std::optional<Reply>(const Request &request)>;

    FakeService();
    FakeService(const FakeService &) = delete;
    FakeService &operator=(const FakeService &) = delete;
    ~FakeService();

    // Plain HTTP. Answers false when the server cannot listen.
    bool start();
    // HTTPS with a freshly made self-signed certificate for 127.0.0.1, which no system trusts.
    bool startWithSelfSignedCertificate();
    // HTTPS with `certificate`, signed by an authority made for this service alone. A client
    // that trusts authorityCertificatePem() accepts the certificate when its name and dates are
    // right.
    bool startWithAuthoritySignedCertificate(const Certificate &certificate);
    // HTTPS with a given certificate and key (for example one that a CertificateAuthority
    // issued). Answers false when they do not parse or do not belong together.
    bool startWithCertificate(const ServerIdentity &identity);
    // The PEM text of the authority behind startWithAuthoritySignedCertificate(); empty before.
    QByteArray authorityCertificatePem() const;
    // Releases requests that wait for an answer and stops the thread. Safe to call twice.
    void stop();
    bool isRunning() const;

    int port() const;
    // "http://127.0.0.1:<port>" (or https), without a trailing slash.
    QString baseUrl() const;
    // The base URL followed by `path` (which starts with "/").
    QString urlForPath(const QString &path) const;

    // The path answers `reply` from now on, every time.
    void setReply(const QString &path, const Reply &reply);
    // Appends a reply to the path's script: each request takes the next one, and the last one
    // repeats.
    void addReply(const QString &path, const Reply &reply);
    // A reply whose body is the fixture file `name` under tests/fixtures.
    void setFixtureReply(const QString &path, const QString &name, int status = 200);
    void setValidator(Validator validator);
    // Installs a validator that checks "api_sig": it recomputes the signature from the received
    // fields (or, without signed fields, the query) other than "api_sig" itself - the signing key
    // followed by each name and value, names in the collation order of "en_US" - as lower-case
    // hexadecimal MD5. A request whose signature is missing or wrong is answered with status 403
    // and noted in signatureFailures(); the key itself is never recorded.
    void requireApiSignature(const QString &signingKey);
    // One line per rejected request: its path and why.
    QStringList signatureFailures() const;
    // Forgets the scripts, the validator, the recorded requests and the signature failures.
    void reset();

    QList<Request> requests() const;
    QList<Request> requestsForPath(const QString &path) const;
    int requestCount() const;

    // The tests/fixtures folder in the source tree, and a fixture's bytes (empty when missing or
    // when the name leaves the folder).
    static QString fixturesPath();
    static QByteArray fixture(const QString &name);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
