#include "FakeService.h"

#include "KolvoBuildConfig.h"

#include "CertificateAuthority.h"
#include "OpenSsl.h"

#include <httplib.h>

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

// Works for query strings and form bodies alike. "a+b%2Bc" becomes "a%20b%2Bc" and decodes to "a
// b+c", so an encoded plus survives. Repeated names keep all their values, which the signature
// check needs in order to notice them.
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

// The accepted socket that carries `incoming`: the one whose own address is the request's local
// address and whose peer is its remote address.
int connectionSocket(const httplib::Request &incoming)
{
    // Gives -1 for anything but IPv4, which matches no real port. The server binds to an IPv4
    // address, so its connections are of that family.
    const auto portOf = [](const sockaddr_storage &address) {
        return address.ss_family == AF_INET
                   ? int(ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port))
                   : -1;
    };
    // Socket descriptors show up here as links whose targets are not real paths. QDir lists such
    // links only with the System filter.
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
        // Fails for descriptors that are not sockets, which are skipped that way. The local port
        // alone is not enough, as the listening socket and all the server's connections share it.
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
            portOf(local) != incoming.local_port)
            continue;
        // With the server on port 40000 and a client on 50000, the accepted socket has local 40000
        // and peer 50000. A client in the same process holds the opposite pair and does not match,
        // and the listening socket has no peer at all.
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
    // dup2() swaps what the descriptor number leads to in one step. A plain close() would free the
    // number while the server still uses it, and another thread's next open file could receive the
    // answer.
    if (fd < 0 || sink < 0 || ::dup2(sink, fd) < 0)
        qWarning("FakeService: could not drop the connection of %s", incoming.path.c_str());
    // The connection's number is now a duplicate of its own, so this extra descriptor is no longer
    // needed.
    if (sink >= 0)
        ::close(sink);
}

} // namespace

struct FakeService::Private
{
    // Guards the replies, validator, records, stop flag, port, scheme and authority certificate.
    // The server and thread objects are handled outside it by the calls that start and stop the
    // service.
    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopRequested = false;
    // Replies still to be given for each path, next one first. The last one is kept and repeated.
    std::map<QString, std::deque<Reply>> scripts;
    Validator validator;
    QList<Request> requests;
    QStringList signatureFailures;

    // Doubles as the running state: isRunning() only asks whether it is set.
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

// Turns the library's request into the service's own form and stores it before any reply is
// chosen, so requests that are later rejected, dropped or left unanswered are counted too.
FakeService::Request FakeService::Private::record(const httplib::Request &incoming)
{
    Request request;
    request.method = fromStd(incoming.method);
    request.path = fromStd(incoming.path);
    // The query is cut from the raw target, so "/a?x=1" yields "x=1", and goes through the same
    // decoder as form bodies.
    const auto queryStart = incoming.target.find('?');
    if (queryStart != std::string::npos)
        request.query =
            parseUrlEncoded(QByteArray::fromStdString(incoming.target.substr(queryStart + 1)));
    for (const auto &[name, value] : incoming.headers)
        request.headers.insert(fromStd(name).toLower(), fromStd(value));
    if (incoming.is_multipart_form_data()) {
        for (const auto &[name, part] : incoming.files) {
            // A part without a file name is an ordinary form field. For multipart requests the
            // body member stays empty, as the content is already split into fields and files.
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

// Lets the validator decide first, so a rejected request does not use up a scripted reply. A path
// with no replies gets an empty 404.
FakeService::Reply FakeService::Private::replyFor(const Request &request)
{
    Validator check;
    {
        std::lock_guard lock(mutex);
        // The validator is copied out and called without the lock: the one from
        // requireApiSignature() takes the same mutex to note a failure and would otherwise block
        // forever.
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
    // With replies A and B queued, the first request gets A, and the second and all later ones get
    // B, because the last reply is never removed.
    if (found->second.size() > 1)
        found->second.pop_front();
    return reply;
}

void FakeService::Private::handle(const httplib::Request &incoming, httplib::Response &response)
{
    const Reply reply = replyFor(record(incoming));
    // Comes before the waiting below, so a reply that closes the connection does so at once,
    // whatever its delay.
    if (reply.closeWithoutAnswer) {
        dropConnection(incoming);
        return;
    }
    if (reply.neverAnswer || reply.delayMs > 0) {
        // Waiting gives up the mutex, so other requests are still served meanwhile. The condition
        // is tested before sleeping too, so a stop requested earlier is not missed.
        std::unique_lock lock(mutex);
        const auto stopped = [this] {
            return stopRequested;
        };
        // Has priority over a delay: the handler sits here until stop(). A delayed reply goes on
        // after its time or at stop(), whichever is first.
        if (reply.neverAnswer)
            stopping.wait(lock, stopped);
        else
            stopping.wait_for(lock, std::chrono::milliseconds(reply.delayMs), stopped);
    }
    // A handler released from neverAnswer still has to return something to the library, hence the
    // 503.
    response.status = reply.neverAnswer ? 503 : reply.status;
    for (const auto &[name, value] : reply.headers)
        response.set_header(name.toStdString(), value.toStdString());
    if (!reply.chunked) {
        response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
        return;
    }
    // The provider runs after this method has returned, so it holds its own copy of the body
    // instead of a reference to `reply`.
    response.set_chunked_content_provider(
        reply.contentType.toStdString(),
        [body = reply.body](size_t offset, httplib::DataSink &sink) {
            const size_t size = size_t(body.size());
            if (offset < size) {
                // Sends at most 64 KiB a call, starting where the last piece ended: 150000 bytes
                // go out as 65536, 65536 and 18928. An empty body goes straight to done().
                const size_t piece = std::min<size_t>(size - offset, 64 * 1024);
                return sink.write(body.constData() + offset, piece);
            }
            sink.done();
            return true;
        });
}

// Shared last step of every start: registers one handler for all paths, binds, then runs the
// accept loop on its own thread. False if the server is invalid, no port can be bound or the loop
// is not running within five seconds.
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
        // Cleared for a service that is started again after stop(). Left set, it would make each
        // delayed or unanswered reply return at once.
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
    const std::optional<ServerIdentity> identity =
        CertificateAuthority::selfSigned({QStringLiteral("IP:127.0.0.1")});
    // The name matches the address the server binds to, so a client that refuses this certificate
    // does so for want of trust and not for a wrong host.
    return identity && startWithCertificate(*identity);
}

bool FakeService::startWithAuthoritySignedCertificate(const Certificate &certificate)
{
    if (isRunning())
        return false;
    // Each start makes a new authority, so a client has to fetch authorityCertificatePem() after
    // this call and not reuse one from an earlier start.
    const std::optional<CertificateAuthority> authority =
        CertificateAuthority::create("Kolvo Test Authority", 30 * 24 * 3600);
    if (!authority)
        return false;
    const std::optional<ServerIdentity> identity =
        authority->issue({certificate.subjectAlternativeName}, certificate.validFromSeconds,
                         certificate.validUntilSeconds);
    if (!identity)
        return false;
    {
        std::lock_guard lock(d->mutex);
        // Stored before the server listens. It stays after stop() and reset(), until the next
        // start of this kind replaces it.
        d->authorityPem = authority->certificatePem();
    }
    return startWithCertificate(*identity);
}

bool FakeService::startWithCertificate(const ServerIdentity &identity)
{
    if (isRunning())
        return false;
    const OpenSsl::CertificatePointer certificate =
        OpenSsl::certificateFromPem(identity.certificatePem);
    const OpenSsl::KeyPointer key = OpenSsl::keyFromPem(identity.keyPem);
    // A pair that does not belong together is refused here, where the caller gets a plain false,
    // and not at the first handshake.
    if (!certificate || !key || X509_check_private_key(certificate.get(), key.get()) != 1)
        return false;
    // The server's context takes its own references to both.
    return d->listen(std::make_unique<httplib::SSLServer>(certificate.get(), key.get()), true);
}

QByteArray FakeService::authorityCertificatePem() const
{
    std::lock_guard lock(d->mutex);
    return d->authorityPem;
}

// Ends the service and may be called again or on a service that never ran, as the destructor does.
// Scripts, validator and recorded requests are kept, so they can still be read afterwards.
void FakeService::stop()
{
    if (!d->server)
        return;
    {
        std::lock_guard lock(d->mutex);
        // Set under the mutex so that a handler cannot test the flag, miss the change and then
        // fall asleep after the notification.
        d->stopRequested = true;
    }
    // Has to come before the join: a handler waiting on a neverAnswer reply would otherwise keep
    // the server's thread from finishing.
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
    // Scheme and port are read under one lock, so they belong to the same start. The result leads
    // somewhere only while the service runs, since the port is -1 otherwise.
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
    // Replaces whatever was queued for the path, and the single reply is then repeated for every
    // request. Replies added later with addReply() follow it.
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
    // A fixture that cannot be read gives an empty body, so the reply is still set, with only a
    // warning to show for it.
    reply.body = fixture(name);
    setReply(path, reply);
}

// There is one validator at a time: this replaces the earlier one, including the check that
// requireApiSignature() installs.
void FakeService::setValidator(Validator validator)
{
    std::lock_guard lock(d->mutex);
    d->validator = std::move(validator);
}

// Forgets replies, validator and records but leaves the server running on its port, so until new
// replies are set each path answers 404.
void FakeService::reset()
{
    std::lock_guard lock(d->mutex);
    d->scripts.clear();
    d->validator = nullptr;
    d->requests.clear();
    d->signatureFailures.clear();
}

// Installs a validator that recomputes the signature: the key, then each name directly followed by
// its value in sorted order, hashed with MD5. With key "K" and fields b=2 and a=1 the hashed text
// is "Ka1b2". Failures are noted for signatureFailures() and answered with 403.
void FakeService::requireApiSignature(const QString &signingKey)
{
    // The validator is stored inside this same Private, so a plain pointer is enough: it cannot
    // outlive what it points to except as the short-lived copy in replyFor().
    Private *service = d.get();
    setValidator([service, signingKey](const Request &request) -> std::optional<Reply> {
        const bool inBody = request.fields.contains(QStringLiteral("api_sig"));
        // Form fields and query are never mixed: the side that carries api_sig is the one that is
        // checked. Uploaded files are in neither and so do not count towards the signature.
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
            // The names are ordered by the collation of a fixed locale, not by character codes.
            // The client has to sort the same way, since another order gives another hash.
            QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
            std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
                return collator.compare(a, b) < 0;
            });
            QByteArray text = signingKey.toUtf8();
            for (const QString &name : std::as_const(names)) {
                // A repeated name has no single value to sign. The loop ends with the text
                // incomplete, which does no harm because a failure that is already set skips the
                // comparison below.
                if (values.count(name) != 1) {
                    failure = QStringLiteral("field %1 sent more than once").arg(name);
                    break;
                }
                text += name.toUtf8() + values.value(name).toUtf8();
            }
            // The hex digits are in lower case and compared exactly, so the same signature in
            // capitals does not match.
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
    // requests() takes the lock and returns a copy, so this method must not lock as well, and the
    // loop runs over a fixed snapshot.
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
    // The ".." is resolved in the text of the path alone, without looking at the disk.
    return QDir::cleanPath(QStringLiteral(KOLVO_RESOURCES_DIR "/../tests/fixtures"));
}

QByteArray FakeService::fixture(const QString &name)
{
    const QDir folder(fixturesPath());
    const QFileInfo info(folder.filePath(name));
    // The closing slash keeps out neighbours whose names merely begin the same, such as a folder
    // "fixtures2".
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
