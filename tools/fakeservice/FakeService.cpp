#include "FakeService.h"

#include "KolvoBuildConfig.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCollator>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace {

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QMultiMap<QString, QString> parseUrlEncoded(QByteArray text)
{
    // Form encoding writes spaces as "+", which QUrlQuery would keep.
    text.replace('+', "%20");
    QMultiMap<QString, QString> values;
    const QUrlQuery query(QString::fromLatin1(text));
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        values.insert(item.first, item.second);
    return values;
}

struct KeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertificatePointer = std::unique_ptr<X509, CertificateDeleter>;

bool addExtension(X509 *certificate, X509 *issuer, int nid, const QByteArray &value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

struct CertificateRequest
{
    QByteArray commonName;
    long validFromSeconds = -3600;
    long validUntilSeconds = 24 * 3600;
    // Extension NID and its configuration text, in order.
    std::vector<std::pair<int, QByteArray>> extensions;
};

// A certificate for `key` as `request` describes it, signed by `issuer` with `issuerKey`, or by
// itself when there is no issuer. Null when OpenSSL refuses any step.
CertificatePointer makeCertificate(EVP_PKEY *key, const CertificateRequest &request,
                                   X509 *issuer = nullptr, EVP_PKEY *issuerKey = nullptr)
{
    CertificatePointer certificate(X509_new());
    if (!key || !certificate)
        return nullptr;
    X509 *cert = certificate.get();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert),
                     long(QRandomGenerator::global()->bounded(1, std::numeric_limits<int>::max())));
    X509_gmtime_adj(X509_getm_notBefore(cert), request.validFromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert), request.validUntilSeconds);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(request.commonName.data()),
                               -1, -1, 0);
    X509 *signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    for (const auto &[nid, value] : request.extensions) {
        if (!addExtension(cert, signer, nid, value))
            return nullptr;
    }
    if (X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) <= 0)
        return nullptr;
    return certificate;
}

// A self-signed certificate for 127.0.0.1 (subject and alternative name), valid from an hour ago
// for a day: everything about it is right except that nobody vouches for it.
bool makeSelfSignedCertificate(KeyPointer &key, CertificatePointer &certificate)
{
    key.reset(EVP_EC_gen("P-256"));
    CertificateRequest request;
    request.commonName = "127.0.0.1";
    request.extensions = {{NID_subject_alt_name, "IP:127.0.0.1"}};
    certificate = makeCertificate(key.get(), request);
    return key && certificate;
}

QByteArray pemOf(X509 *certificate)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new(BIO_s_mem()), &BIO_free);
    if (!memory || PEM_write_bio_X509(memory.get(), certificate) != 1)
        return QByteArray();
    char *data = nullptr;
    const long length = BIO_get_mem_data(memory.get(), &data);
    return QByteArray(data, qsizetype(length));
}

// The accepted socket that carries `incoming`: the one whose own address is the request's local
// address and whose peer is its remote address.
int connectionSocket(const httplib::Request &incoming)
{
    const auto portOf = [](const sockaddr_storage &address) {
        return address.ss_family == AF_INET
                   ? int(ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port))
                   : -1;
    };
    const QStringList descriptors =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &entry : descriptors) {
        bool isNumber = false;
        const int fd = entry.toInt(&isNumber);
        if (!isNumber)
            continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof(local);
        socklen_t peerLength = sizeof(peer);
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
            portOf(local) != incoming.local_port)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) == 0 &&
            portOf(peer) == incoming.remote_port)
            return fd;
    }
    return -1;
}

// Closes the request's connection under the server: its descriptor now leads to /dev/null, which
// swallows the answer the server still writes, and the server closes it as usual afterwards.
void dropConnection(const httplib::Request &incoming)
{
    const int fd = connectionSocket(incoming);
    const int sink = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0 || sink < 0 || ::dup2(sink, fd) < 0)
        qWarning("FakeService: could not drop the connection of %s", incoming.path.c_str());
    if (sink >= 0)
        ::close(sink);
}

} // namespace

struct FakeService::Private
{
    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopRequested = false;
    std::map<QString, std::deque<Reply>> scripts;
    Validator validator;
    QList<Request> requests;
    QStringList signatureFailures;

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = -1;
    bool tls = false;
    QByteArray authorityPem;

    Request record(const httplib::Request &incoming);
    Reply replyFor(const Request &request);
    void handle(const httplib::Request &incoming, httplib::Response &response);
    bool listen(std::unique_ptr<httplib::Server> newServer, bool useTls);
};

FakeService::Request FakeService::Private::record(const httplib::Request &incoming)
{
    Request request;
    request.method = fromStd(incoming.method);
    request.path = fromStd(incoming.path);
    const auto queryStart = incoming.target.find('?');
    if (queryStart != std::string::npos)
        request.query =
            parseUrlEncoded(QByteArray::fromStdString(incoming.target.substr(queryStart + 1)));
    for (const auto &[name, value] : incoming.headers)
        request.headers.insert(fromStd(name).toLower(), fromStd(value));
    if (incoming.is_multipart_form_data()) {
        for (const auto &[name, part] : incoming.files) {
            if (part.filename.empty()) {
                request.fields.insert(fromStd(name), fromStd(part.content));
            } else {
                request.files.append(File{fromStd(name), fromStd(part.filename),
                                          fromStd(part.content_type),
                                          QByteArray::fromStdString(part.content)});
            }
        }
    } else {
        request.body = QByteArray::fromStdString(incoming.body);
        const QString contentType = fromStd(incoming.get_header_value("Content-Type"));
        if (contentType.startsWith(QLatin1String("application/x-www-form-urlencoded"),
                                   Qt::CaseInsensitive))
            request.fields = parseUrlEncoded(request.body);
    }
    std::lock_guard lock(mutex);
    requests.append(request);
    return request;
}

FakeService::Reply FakeService::Private::replyFor(const Request &request)
{
    Validator check;
    {
        std::lock_guard lock(mutex);
        check = validator;
    }
    if (check) {
        if (std::optional<Reply> rejected = check(request))
            return *rejected;
    }
    std::lock_guard lock(mutex);
    const auto found = scripts.find(request.path);
    if (found == scripts.end() || found->second.empty()) {
        Reply notFound;
        notFound.status = 404;
        notFound.contentType = "text/plain";
        return notFound;
    }
    Reply reply = found->second.front();
    if (found->second.size() > 1)
        found->second.pop_front();
    return reply;
}

void FakeService::Private::handle(const httplib::Request &incoming, httplib::Response &response)
{
    const Reply reply = replyFor(record(incoming));
    if (reply.closeWithoutAnswer) {
        dropConnection(incoming);
        return;
    }
    if (reply.neverAnswer || reply.delayMs > 0) {
        std::unique_lock lock(mutex);
        const auto stopped = [this] {
            return stopRequested;
        };
        if (reply.neverAnswer)
            stopping.wait(lock, stopped);
        else
            stopping.wait_for(lock, std::chrono::milliseconds(reply.delayMs), stopped);
    }
    response.status = reply.neverAnswer ? 503 : reply.status;
    for (const auto &[name, value] : reply.headers)
        response.set_header(name.toStdString(), value.toStdString());
    if (!reply.chunked) {
        response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
        return;
    }
    response.set_chunked_content_provider(
        reply.contentType.toStdString(),
        [body = reply.body](size_t offset, httplib::DataSink &sink) {
            const size_t size = size_t(body.size());
            if (offset < size) {
                const size_t piece = std::min<size_t>(size - offset, 64 * 1024);
                return sink.write(body.constData() + offset, piece);
            }
            sink.done();
            return true;
        });
}

bool FakeService::Private::listen(std::unique_ptr<httplib::Server> newServer, bool useTls)
{
    if (!newServer->is_valid())
        return false;
    const auto handler = [this](const httplib::Request &incoming, httplib::Response &response) {
        handle(incoming, response);
    };
    const std::string everyPath = ".*";
    newServer->Get(everyPath, handler);
    newServer->Post(everyPath, handler);
    newServer->Put(everyPath, handler);
    newServer->Patch(everyPath, handler);
    newServer->Delete(everyPath, handler);
    newServer->Options(everyPath, handler);
    // One request per connection: an idle kept-alive connection would hold stop() for the whole
    // keep-alive timeout.
    newServer->set_keep_alive_max_count(1);
    newServer->set_keep_alive_timeout(1);
    const int boundPort = newServer->bind_to_any_port("127.0.0.1");
    if (boundPort <= 0)
        return false;
    {
        std::lock_guard lock(mutex);
        stopRequested = false;
        port = boundPort;
        tls = useTls;
    }
    server = std::move(newServer);
    // The socket listens already; connections wait in its backlog until the loop accepts them.
    thread = std::thread([server = server.get()] { server->listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server->is_running();
}

FakeService::FakeService() : d(std::make_unique<Private>())
{}

FakeService::~FakeService()
{
    stop();
}

bool FakeService::start()
{
    if (isRunning())
        return false;
    return d->listen(std::make_unique<httplib::Server>(), false);
}

bool FakeService::startWithSelfSignedCertificate()
{
    if (isRunning())
        return false;
    KeyPointer key;
    CertificatePointer certificate;
    if (!makeSelfSignedCertificate(key, certificate))
        return false;
    // The server's context takes its own references to both.
    return d->listen(std::make_unique<httplib::SSLServer>(certificate.get(), key.get()), true);
}

bool FakeService::startWithAuthoritySignedCertificate(const Certificate &certificate)
{
    if (isRunning())
        return false;
    const KeyPointer authorityKey(EVP_EC_gen("P-256"));
    CertificateRequest authorityRequest;
    authorityRequest.commonName = "Kolvo Test Authority";
    authorityRequest.validFromSeconds = -24 * 3600;
    authorityRequest.validUntilSeconds = 30 * 24 * 3600;
    authorityRequest.extensions = {{NID_basic_constraints, "critical,CA:TRUE"},
                                   {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                   {NID_subject_key_identifier, "hash"}};
    const CertificatePointer authority = makeCertificate(authorityKey.get(), authorityRequest);
    if (!authority)
        return false;

    const QByteArray alternativeName = certificate.subjectAlternativeName.toLatin1();
    const KeyPointer key(EVP_EC_gen("P-256"));
    CertificateRequest request;
    request.commonName = alternativeName.mid(alternativeName.indexOf(':') + 1);
    request.validFromSeconds = long(certificate.validFromSeconds);
    request.validUntilSeconds = long(certificate.validUntilSeconds);
    request.extensions = {{NID_basic_constraints, "critical,CA:FALSE"},
                          {NID_key_usage, "critical,digitalSignature"},
                          {NID_ext_key_usage, "serverAuth"},
                          {NID_authority_key_identifier, "keyid:always"},
                          {NID_subject_alt_name, alternativeName}};
    const CertificatePointer leaf =
        makeCertificate(key.get(), request, authority.get(), authorityKey.get());
    if (!leaf)
        return false;
    {
        std::lock_guard lock(d->mutex);
        d->authorityPem = pemOf(authority.get());
    }
    return d->listen(std::make_unique<httplib::SSLServer>(leaf.get(), key.get()), true);
}

QByteArray FakeService::authorityCertificatePem() const
{
    std::lock_guard lock(d->mutex);
    return d->authorityPem;
}

void FakeService::stop()
{
    if (!d->server)
        return;
    {
        std::lock_guard lock(d->mutex);
        d->stopRequested = true;
    }
    d->stopping.notify_all();
    d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
    std::lock_guard lock(d->mutex);
    d->port = -1;
}

bool FakeService::isRunning() const
{
    return d->server != nullptr;
}

int FakeService::port() const
{
    std::lock_guard lock(d->mutex);
    return d->port;
}

QString FakeService::baseUrl() const
{
    std::lock_guard lock(d->mutex);
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(d->tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(d->port);
}

QString FakeService::urlForPath(const QString &path) const
{
    return baseUrl() + path;
}

void FakeService::setReply(const QString &path, const Reply &reply)
{
    std::lock_guard lock(d->mutex);
    d->scripts[path] = std::deque<Reply>{reply};
}

void FakeService::addReply(const QString &path, const Reply &reply)
{
    std::lock_guard lock(d->mutex);
    d->scripts[path].push_back(reply);
}

void FakeService::setFixtureReply(const QString &path, const QString &name, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = fixture(name);
    setReply(path, reply);
}

void FakeService::setValidator(Validator validator)
{
    std::lock_guard lock(d->mutex);
    d->validator = std::move(validator);
}

void FakeService::reset()
{
    std::lock_guard lock(d->mutex);
    d->scripts.clear();
    d->validator = nullptr;
    d->requests.clear();
    d->signatureFailures.clear();
}

void FakeService::requireApiSignature(const QString &signingKey)
{
    Private *service = d.get();
    setValidator([service, signingKey](const Request &request) -> std::optional<Reply> {
        const bool inBody = request.fields.contains(QStringLiteral("api_sig"));
        const QMultiMap<QString, QString> &values = inBody ? request.fields : request.query;
        QString failure;
        const QStringList received = values.values(QStringLiteral("api_sig"));
        if (received.isEmpty()) {
            failure = QStringLiteral("no api_sig");
        } else if (received.size() > 1) {
            failure = QStringLiteral("several api_sig fields");
        } else {
            QStringList names = values.uniqueKeys();
            names.removeAll(QStringLiteral("api_sig"));
            QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
            std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
                return collator.compare(a, b) < 0;
            });
            QByteArray text = signingKey.toUtf8();
            for (const QString &name : std::as_const(names)) {
                if (values.count(name) != 1) {
                    failure = QStringLiteral("field %1 sent more than once").arg(name);
                    break;
                }
                text += name.toUtf8() + values.value(name).toUtf8();
            }
            const QString expected = QString::fromLatin1(
                QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
            if (failure.isEmpty() && received.first() != expected)
                failure = QStringLiteral("api_sig does not match the fields");
        }
        if (failure.isEmpty())
            return std::nullopt;
        {
            std::lock_guard lock(service->mutex);
            service->signatureFailures.append(request.path + QStringLiteral(": ") + failure);
        }
        Reply rejected;
        rejected.status = 403;
        rejected.contentType = "text/plain";
        rejected.body = "invalid api_sig";
        return rejected;
    });
}

QStringList FakeService::signatureFailures() const
{
    std::lock_guard lock(d->mutex);
    return d->signatureFailures;
}

QList<FakeService::Request> FakeService::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

QList<FakeService::Request> FakeService::requestsForPath(const QString &path) const
{
    QList<Request> matching;
    for (const Request &request : requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

int FakeService::requestCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->requests.size());
}

QString FakeService::fixturesPath()
{
    return QDir::cleanPath(QStringLiteral(KOLVO_RESOURCES_DIR "/../tests/fixtures"));
}

QByteArray FakeService::fixture(const QString &name)
{
    const QDir folder(fixturesPath());
    const QFileInfo info(folder.filePath(name));
    const QString root = folder.canonicalPath() + QLatin1Char('/');
    if (name.isEmpty() || QDir::isAbsolutePath(name) ||
        !info.canonicalFilePath().startsWith(root)) {
        qWarning() << "FakeService: no fixture" << name;
        return QByteArray();
    }
    QFile file(info.canonicalFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "FakeService: cannot read fixture" << name;
        return QByteArray();
    }
    return file.readAll();
}
