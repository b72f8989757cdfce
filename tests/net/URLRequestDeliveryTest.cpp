/*
 * Checks what URLRequest puts on the wire and how a load ends when the connection drops, a
 * redirect arrives or the reply is too long. Most tests script the fake service, run one request
 * per table row and wait for its closing callback, then compare the callbacks with the requests
 * the server recorded. The multipart test uses a small raw server instead, because it compares
 * bytes with a body built by Qt. Several tests turn the event loop a little longer after the end,
 * so that a late resend or second callback would be noticed.
 */
#include "URLRequestFixture.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Requests as they arrive on a plain socket, each answered with an empty 200, for checking the
// bytes on the wire.
class RawRequests
{
public:
    struct Request
    {
        QByteArray head;
        QByteArray body;

        // Returns the value of the first header with this name, in any letter case, or an empty
        // array if there is none. Splitting at the line feed leaves a carriage return on each
        // line, which trimmed() removes: "Content-Length: 12\r" gives "12". Lines without a colon
        // are passed over.
        QByteArray header(const QByteArray &name) const
        {
            for (const QByteArray &line : head.split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                    return line.mid(colon + 1).trimmed();
            }
            return QByteArray();
        }
    };

    // Has to succeed before url() is used, since the port is picked by the system at this point.
    // The handler is connected first, so it is in place for the first connection.
    bool listen()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                // Each connection has its own buffer, shared with the handler so that it outlives
                // this call. A request may arrive over several readyRead signals.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    takeRequests(socket, *buffer);
                });
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }

    // The port is read on each call.
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    QList<Request> requests;

private:
    // Takes as many whole requests as the buffer holds and leaves an unfinished one for the next
    // readyRead. With a head of 100 bytes and a Content-Length of 50, a request is complete at 154
    // bytes, counting the four that end the head.
    void takeRequests(QTcpSocket *socket, QByteArray &buffer)
    {
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            Request request{buffer.left(headEnd), QByteArray()};
            // A request without the header gives an empty value, which converts to 0, so it is
            // complete as soon as its head is.
            const qsizetype length = request.header("Content-Length").toLongLong();
            if (buffer.size() < headEnd + 4 + length)
                return;
            request.body = buffer.mid(headEnd + 4, length);
            // Only this request's bytes are removed. Those after it belong to the next request on
            // the same connection.
            buffer.remove(0, headEnd + 4 + length);
            requests.append(request);
            // The announced length of zero lets the client finish without waiting for the
            // connection to close.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        }
    }

    QTcpServer m_server;
};

// Accepts only the exact form with a quoted boundary and gives an empty array for anything else,
// so the caller has to check for that before it uses the result.
QByteArray boundaryOf(const QByteArray &contentType)
{
    const QRegularExpression pattern(
        QStringLiteral("^multipart/form-data; boundary=\"([^\"]+)\"$"));
    return pattern.match(QString::fromLatin1(contentType)).captured(1).toLatin1();
}

// Adds nothing to the shared fixture. Its plain HTTP service is used by the redirect and length
// tests, while the others start servers of their own.
class URLRequestDeliveryTest : public URLRequestTest
{
};

// The server reads the request and closes the connection without answering. Qt would send the
// request again by itself (twice over HTTP, four times over TLS); it must reach the server once
// and end in the failure callback.
TEST_F(URLRequestDeliveryTest, AConnectionClosedBeforeTheReplyFailsTheRequestSentOnce)
{
    struct Case
    {
        const char *name;
        bool tls;
        QString method;
        bool withFields;
        bool withFile;
    };
    const Case cases[] = {
        {"POST with fields", false, QStringLiteral("POST"), true, false},
        {"POST with a file", false, QStringLiteral("POST"), true, true},
        {"POST without a body", false, QStringLiteral("POST"), false, false},
        {"GET", false, QStringLiteral("GET"), false, false},
        {"TLS POST with fields", true, QStringLiteral("POST"), true, false},
        {"TLS POST with a file", true, QStringLiteral("POST"), false, true},
        {"TLS GET", true, QStringLiteral("GET"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeService server;
        // A new server for each case keeps the request count at this case's own requests.
        ASSERT_TRUE(c.tls ? server.startWithAuthoritySignedCertificate({}) : server.start());
        FakeService::Reply closing;
        closing.closeWithoutAnswer = true;
        server.setReply(QStringLiteral("/close"), closing);

        RecordingDelegate recorder;
        auto response = std::make_shared<CheckingResponse>();
        URLRequest request(server.urlForPath(QStringLiteral("/close")), &recorder);
        request.setResponse(response);
        request.setHttpMethod(c.method);
        // Without this trust the handshake would fail first, and the test would see a certificate
        // error instead of the lost connection.
        if (c.tls)
            request.setAdditionalCaCertificates(
                QSslCertificate::fromData(server.authorityCertificatePem()));
        if (c.withFields)
            request.parameters().insert(QStringLiteral("text"), QStringLiteral("once only"));
        if (c.withFile)
            request.addFile(QStringLiteral("picture"), QStringLiteral("p.png"),
                            QStringLiteral("image/png"), QByteArray(20000, 'p'));
        ASSERT_TRUE(request.send());
        ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }, 10000));
        // A resend would arrive before the failure; give a late one the chance anyway.
        settle();

        EXPECT_EQ(server.requestCount(), 1);
        EXPECT_EQ(server.requests().value(0).method, c.method);
        EXPECT_EQ(recorder.names(), QStringList({"start", "fail"}));
        // Stops the test here if no error was recorded, because the next line dereferences it.
        ASSERT_TRUE(recorder.error);
        EXPECT_EQ(recorder.error->code, NetworkError::NetworkConnectionLost);
        // A reply that never came must not be passed to the response object.
        EXPECT_EQ(response->calls, 0);
        server.stop();
    }
}

TEST_F(URLRequestDeliveryTest, TheMultipartBodyHasTheLayoutOfQtsOwn)
{
    RawRequests raw;
    ASSERT_TRUE(raw.listen());
    // The length is given because the data contains a zero byte, at which a plain string
    // constructor would stop. The 9 counts 0x89, PNG, CR, LF, the zero and two dashes. The dashes
    // resemble the start of a boundary line and have to pass through unchanged.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x00--", 9) + QByteArray(3000, 'x');

    // Qt's multipart body for the same fields and file...
    QNetworkAccessManager manager;
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const auto addPart = [multiPart](const QByteArray &disposition, const QByteArray &type,
                                     const QByteArray &body) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", disposition);
        if (!type.isEmpty())
            part.setRawHeader("Content-Type", type);
        part.setBody(body);
        multiPart->append(part);
    };
    // This order is the one the request has to produce. Its parameters are inserted below as text,
    // then a, so matching bodies require fields ordered by name and not by insertion.
    addPart("form-data; name=\"a\"", QByteArray(), "1");
    // Line breaks and characters outside ASCII go into the part as raw UTF-8, without any
    // escaping.
    addPart("form-data; name=\"text\"", QByteArray(), QString::fromUtf8("Grüße\r\n☃").toUtf8());
    addPart("form-data; name=\"picture\"; filename=\"p.png\"", "image/png", picture);
    addPart("form-data; name=\"raw\"; filename=\"r.bin\"", "application/octet-stream", "r");
    QNetworkReply *reply =
        manager.post(QNetworkRequest(QUrl(raw.url(QStringLiteral("/qt")))), multiPart);
    // The reply reads the body while it is sending, so the body has to live as long. As a child it
    // is deleted together with the reply.
    multiPart->setParent(reply);
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }, 10000));
    reply->deleteLater();

    // ...and the request's.
    URLRequest request(raw.url(QStringLiteral("/ours")), &delegate);
    request.parameters().insert(QStringLiteral("text"), QString::fromUtf8("Grüße\r\n☃"));
    request.parameters().insert(QStringLiteral("a"), QStringLiteral("1"));
    request.addFile(QStringLiteral("picture"), QStringLiteral("p.png"), QStringLiteral("image/png"),
                    picture);
    // No type is given here, and the matching part above says application/octet-stream, so the
    // request has to fill in that type itself.
    request.addFile(QStringLiteral("raw"), QStringLiteral("r.bin"), QString(), "r");
    ASSERT_TRUE(request.send());
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }, 10000));
    EXPECT_EQ(delegate.names(), QStringList({"start", "finish"}));

    // Both requests have to be there before they are taken by index, in the order they were sent.
    ASSERT_EQ(raw.requests.size(), 2);
    const RawRequests::Request &qt = raw.requests[0];
    const RawRequests::Request &ours = raw.requests[1];
    const QByteArray qtBoundary = boundaryOf(qt.header("Content-Type"));
    const QByteArray ourBoundary = boundaryOf(ours.header("Content-Type"));
    // An empty boundary would mean that the content type did not match, and the replacement below
    // would then compare nothing useful.
    ASSERT_FALSE(qtBoundary.isEmpty());
    ASSERT_FALSE(ourBoundary.isEmpty()) << ours.header("Content-Type").toStdString();
    // The boundary is repeated inside the body, so the two Content-Length values can agree only if
    // the boundaries are equally long.
    EXPECT_EQ(ourBoundary.size(), qtBoundary.size());
    EXPECT_EQ(ours.header("MIME-Version"), qt.header("MIME-Version"));
    EXPECT_EQ(ours.header("Content-Length"), qt.header("Content-Length"));
    // Each sender makes up its own boundary. Putting the same word in place of both, in copies of
    // the bodies, leaves only real differences in layout.
    EXPECT_EQ(QByteArray(ours.body).replace(ourBoundary, "BOUNDARY"),
              QByteArray(qt.body).replace(qtBoundary, "BOUNDARY"));
}

// 301, 302 and 303 continue with a GET and no body; 307 and 308 would send the body again, so
// the load ends with their status and the first request is the only one.
TEST_F(URLRequestDeliveryTest, RedirectsThatWouldResendTheBodyEndTheLoad)
{
    struct Case
    {
        int status;
        bool followed;
    };
    const Case cases[] = {{301, true}, {302, true}, {303, true}, {307, false}, {308, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // The service is shared by all five cases, so its recorded requests have to be dropped
        // before the next count.
        service.reset();
        FakeService::Reply moved = reply(c.status, QByteArray());
        moved.headers = {{"Location", service.urlForPath(QStringLiteral("/there")).toUtf8()}};
        service.setReply(QStringLiteral("/here"), moved);
        service.setReply(QStringLiteral("/there"), reply(200, "<ok/>"));
        RecordingDelegate recorder;
        URLRequest request(service.urlForPath(QStringLiteral("/here")), &recorder);
        // No method is set. The parameter alone has to make this a POST, which is checked on the
        // first request received.
        request.parameters().insert(QStringLiteral("a"), QStringLiteral("1"));
        ASSERT_TRUE(request.send());
        ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }, 10000));

        const QList<FakeService::Request> received = service.requests();
        ASSERT_FALSE(received.isEmpty());
        EXPECT_EQ(received[0].method, QStringLiteral("POST"));
        EXPECT_EQ(received[0].fields.value(QStringLiteral("a")), QStringLiteral("1"));
        if (c.followed) {
            EXPECT_EQ(recorder.names(), QStringList({"start", "finish"}));
            // The second request is looked at only when it exists, since indexing a shorter list
            // would end the whole test program.
            ASSERT_EQ(received.size(), 2);
            EXPECT_EQ(received[1].method, QStringLiteral("GET"));
            EXPECT_EQ(received[1].path, QStringLiteral("/there"));
        } else {
            EXPECT_EQ(recorder.names(), QStringList({"start", "fail"}));
            EXPECT_EQ(received.size(), 1);
            ASSERT_TRUE(recorder.error);
            EXPECT_EQ(recorder.error->code, NetworkError::BadServerResponse);
            // The status code has to appear in the text, because all refused redirects share one
            // error code.
            EXPECT_TRUE(recorder.error->localizedDescription.contains(QString::number(c.status)));
        }
    }
}

TEST_F(URLRequestDeliveryTest, AReplyLongerThanTheLimitFailsTheLoad)
{
    // A new request starts with the default limit, which the last case below exceeds by one byte.
    EXPECT_EQ(URLRequest().maximumResponseBytes(), URLRequest::kDefaultMaximumResponseBytes);
    constexpr qint64 kLimit = 64 * 1024;
    struct Case
    {
        const char *name;
        bool chunked; // no Content-Length: only the bytes received tell
        qint64 limit;
        qint64 size;
        // A reply of exactly the limit is accepted: 65536 bytes fit and 65537 do not.
        bool fits;
    };
    // Announced replies can be refused from their header, while unannounced ones can only be
    // counted as they arrive. The far over case sends 2621440 bytes, so the limit is passed long
    // before the reply ends.
    const Case cases[] = {
        {"announced, at the limit", false, kLimit, kLimit, true},
        {"announced, one byte over", false, kLimit, kLimit + 1, false},
        {"unannounced, at the limit", true, kLimit, kLimit, true},
        {"unannounced, one byte over", true, kLimit, kLimit + 1, false},
        {"unannounced, far over", true, kLimit, 40 * kLimit, false},
        {"over the default limit", false, URLRequest::kDefaultMaximumResponseBytes,
         URLRequest::kDefaultMaximumResponseBytes + 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop, so the body for the default limit exists only during its own
        // case.
        FakeService::Reply large = reply(200, QByteArray(c.size, 'x'));
        large.chunked = c.chunked;
        service.setReply(QStringLiteral("/large"), large);
        RecordingDelegate recorder;
        auto response = std::make_shared<CheckingResponse>();
        URLRequest request(service.urlForPath(QStringLiteral("/large")), &recorder);
        request.setResponse(response);
        request.setMaximumResponseBytes(c.limit);
        ASSERT_TRUE(request.send());
        // Waits longer than the other tests because of the body that exceeds the default limit.
        ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }, 20000));
        // Gives a second ending callback time to arrive after the first. The comparison of names
        // below would then show it.
        settle(100);

        if (c.fits) {
            EXPECT_EQ(recorder.names(), QStringList({"start", "finish"}));
            // The size is compared because a reply cut off at the limit could otherwise pass as a
            // finished load.
            EXPECT_EQ(response->seenData.size(), c.size);
            continue;
        }
        EXPECT_EQ(recorder.names(), QStringList({"start", "fail"}));
        ASSERT_TRUE(recorder.error);
        EXPECT_EQ(recorder.error->domain, NetworkError::kURLErrorDomain);
        EXPECT_EQ(recorder.error->code, NetworkError::DataLengthExceedsMaximum);
        EXPECT_FALSE(recorder.error->localizedDescription.isEmpty());
        EXPECT_EQ(response->calls, 0);
        // Refusing the reply is not enough: the request must not hold more than the limit
        // afterwards either.
        EXPECT_LE(request.responseData().size(), c.limit);
        // The failure has to end the load, even though the server may still have data to send.
        EXPECT_FALSE(request.isLoading());
    }
}

} // namespace
