/*
 * Runs the fake HTTP service on real local connections and compares what a client receives with
 * what the service recorded. The fixture starts a new service for each test. A test scripts
 * replies by path, sends requests through Qt's network classes or a bare socket, then reads the
 * recorded requests. Replies have to be scripted before the request goes out, since a path without
 * one is answered with 404. The certificate test leaves the fixture's service alone and starts its
 * own over TLS.
 */
#include "tools/fakeservice/FakeService.h"
#include "tests/support/TempEnvironment.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>

namespace {

// What one finished exchange gave the client. A status of 0 means that no HTTP status arrived at
// all, for example after a refused connection.
struct Answer
{
    int status = 0;
    QByteArray body;
};

// Sends one request and turns the event loop until the reply finishes or ten seconds pass. A
// timeout is not reported here: the status attribute is then unset and converts to 0, so the
// caller's comparison fails.
Answer fetch(const QString &url, const QByteArray &postBody = QByteArray())
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    QNetworkReply *reply = nullptr;
    // A null body selects GET. An empty body that is not null still makes a POST, so the two have
    // to be kept apart with isNull() and not isEmpty().
    if (postBody.isNull()) {
        reply = manager.get(request);
    } else {
        // The service is expected to fill its form fields from this body, so the content type has
        // to say that it is urlencoded.
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = manager.post(request, postBody);
    }
    waitUntil([reply] { return reply->isFinished(); }, 10000);
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  reply->readAll()};
    reply->deleteLater();
    return answer;
}

// Sets only the body and leaves the status at its default, which the validator test below expects
// to be 200.
FakeService::Reply bodyReply(const QByteArray &body)
{
    FakeService::Reply answer;
    answer.body = body;
    return answer;
}

class FakeServiceTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        // The base environment comes first. The fatal assertion after it keeps a test body from
        // running against a service that never started.
        TempEnvironment::SetUp();
        ASSERT_TRUE(service.start());
    }

    FakeService service;
};

TEST_F(FakeServiceTest, RecordsUrlencodedFieldsAndQuery)
{
    // The body has to be split at & and = before it is decoded. Decoded first, sym=%26%3D would
    // become sym=&= and fall apart into further fields. The name covers both escapes: %C3%BC
    // becomes ü and the plus becomes a space.
    const Answer answer = fetch(service.urlForPath(QStringLiteral("/form?x=1&y=a%20b")),
                                "name=J%C3%BCrgen+Smith&empty=&sym=%26%3D");
    // No reply is scripted for /form, so the client gets 404, yet the request has to be recorded
    // all the same.
    EXPECT_EQ(answer.status, 404);
    ASSERT_EQ(service.requestCount(), 1);
    const FakeService::Request request = service.requests().constFirst();
    EXPECT_EQ(request.method, QStringLiteral("POST"));
    EXPECT_EQ(request.path, QStringLiteral("/form"));
    EXPECT_EQ(request.query.value(QStringLiteral("y")), QStringLiteral("a b"));
    EXPECT_EQ(request.fields.value(QStringLiteral("name")), QString::fromUtf8("Jürgen Smith"));
    // A field with nothing after its = still counts as sent, which contains() shows and an empty
    // value() would not.
    EXPECT_TRUE(request.fields.contains(QStringLiteral("empty")));
    EXPECT_EQ(request.fields.value(QStringLiteral("sym")), QStringLiteral("&="));
    // Query items and body fields stay in separate maps, even for a POST that carries both.
    EXPECT_FALSE(request.fields.contains(QStringLiteral("x")));
}

TEST_F(FakeServiceTest, ScriptedRepliesAnswerInOrderAndTheLastRepeats)
{
    service.addReply(QStringLiteral("/s"), bodyReply("first"));
    service.addReply(QStringLiteral("/s"), bodyReply("second"));
    EXPECT_EQ(fetch(service.urlForPath(QStringLiteral("/s"))).body, QByteArray("first"));
    EXPECT_EQ(fetch(service.urlForPath(QStringLiteral("/s"))).body, QByteArray("second"));
    // Two replies are queued and this is the third request, so the last one has to stay in place
    // instead of giving way to a 404.
    EXPECT_EQ(fetch(service.urlForPath(QStringLiteral("/s"))).body, QByteArray("second"));
    EXPECT_EQ(fetch(service.urlForPath(QStringLiteral("/other"))).status, 404);
    // Only the three requests for /s are counted; the one for /other is left out.
    EXPECT_EQ(service.requestsForPath(QStringLiteral("/s")).size(), 3);
}

TEST_F(FakeServiceTest, TheValidatorMayReplaceTheScriptedReply)
{
    service.setReply(QStringLiteral("/v"), bodyReply("scripted"));
    // The validator sees each request before the answer goes out. Returning nullopt lets the
    // scripted reply through, and returning a reply sends that one in its place.
    service.setValidator(
        [](const FakeService::Request &request) -> std::optional<FakeService::Reply> {
            if (request.query.value(QStringLiteral("api_sig")) == QLatin1String("good"))
                return std::nullopt;
            FakeService::Reply rejected;
            rejected.status = 403;
            rejected.body = "bad signature";
            return rejected;
        });
    const Answer good = fetch(service.urlForPath(QStringLiteral("/v?api_sig=good")));
    EXPECT_EQ(good.status, 200);
    EXPECT_EQ(good.body, QByteArray("scripted"));
    const Answer bad = fetch(service.urlForPath(QStringLiteral("/v?api_sig=bad")));
    EXPECT_EQ(bad.status, 403);
    EXPECT_EQ(bad.body, QByteArray("bad signature"));
}

TEST_F(FakeServiceTest, StopReleasesRequestsThatWaitForAnAnswer)
{
    FakeService::Reply hang;
    hang.neverAnswer = true;
    service.setReply(QStringLiteral("/hang"), hang);
    QNetworkAccessManager manager;
    QNetworkReply *pending = manager.get(QNetworkRequest(QUrl(service.urlForPath("/hang"))));
    // The request has to be at the service before stop() is called. Stopping earlier would only
    // test a connection that was never served.
    ASSERT_TRUE(waitUntil([&] { return service.requestCount() == 1; }));
    service.stop();
    EXPECT_FALSE(service.isRunning());
    // With no answer scripted, the client can finish here only because stopping the service ends
    // the connection.
    EXPECT_TRUE(waitUntil([&] { return pending->isFinished(); }));
    pending->deleteLater();
}

// What a client sees on the socket: the whole request is read and recorded, and the connection
// closes without a byte of answer.
TEST_F(FakeServiceTest, ClosingWithoutAnAnswerReadsTheRequestFirst)
{
    FakeService::Reply closing;
    closing.closeWithoutAnswer = true;
    service.setReply(QStringLiteral("/close"), closing);
    // A bare socket shows exactly what comes back, where a network manager would turn the close
    // into an error of its own and might send the request again.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(service.port()));
    ASSERT_TRUE(socket.waitForConnected(5000));
    const QByteArray body(5000, 'b');
    socket.write("POST /close HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                 "Content-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Reading comes before the state check, so bytes that arrive together with the close
            // are still collected and make the test fail.
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        10000));
    EXPECT_TRUE(answer.isEmpty()) << answer.toStdString();
    ASSERT_EQ(service.requestCount(), 1);
    // All 5000 bytes have to be there, which shows that the service waited for the announced
    // length before it closed.
    EXPECT_EQ(service.requests().constFirst().body, body);
}

TEST_F(FakeServiceTest, AChunkedReplyDoesNotAnnounceItsLength)
{
    // The body is 307203 bytes long, and the different last three bytes make a lost or reordered
    // tail show up in the comparison.
    FakeService::Reply chunked = bodyReply(QByteArray(300 * 1024, 'c') + "end");
    chunked.chunked = true;
    service.setReply(QStringLiteral("/chunked"), chunked);
    QNetworkAccessManager manager;
    QNetworkReply *answer =
        manager.get(QNetworkRequest(QUrl(service.urlForPath(QStringLiteral("/chunked")))));
    ASSERT_TRUE(waitUntil([&] { return answer->isFinished(); }, 10000));
    EXPECT_FALSE(answer->hasRawHeader("Content-Length"));
    EXPECT_EQ(answer->rawHeader("Transfer-Encoding"), QByteArray("chunked"));
    // Qt removes the chunk framing, so the client has to see the same bytes that were scripted.
    EXPECT_EQ(answer->readAll(), chunked.body);
    answer->deleteLater();
}

TEST_F(FakeServiceTest, FixturesStayInsideTheirFolder)
{
    // A fixture that exists is read first. Without it, a lookup that found nothing at all would
    // pass the three checks below.
    EXPECT_TRUE(FakeService::fixture(QStringLiteral("net/reply_tree.xml")).startsWith("<?xml"));
    // A path that climbs out of the folder and an absolute path both give an empty result, the
    // same as a file that does not exist.
    EXPECT_TRUE(FakeService::fixture(QStringLiteral("../CMakeLists.txt")).isEmpty());
    EXPECT_TRUE(FakeService::fixture(QStringLiteral("/etc/hostname")).isEmpty());
    EXPECT_TRUE(FakeService::fixture(QStringLiteral("missing.xml")).isEmpty());
}

} // namespace

namespace {

// A given certificate and key are served only when they parse and belong together.
TEST_F(FakeServiceTest, AGivenCertificateIsServedOnlyWithItsOwnKey)
{
    const std::optional<CertificateAuthority> authority =
        CertificateAuthority::create("Test Authority", 3600);
    ASSERT_TRUE(authority);
    // Both identities come from one authority and carry the same name, so in the crossed case
    // below the key is the only thing that does not fit.
    const std::optional<ServerIdentity> first =
        authority->issue({QStringLiteral("IP:127.0.0.1")}, -60, 3600);
    const std::optional<ServerIdentity> second =
        authority->issue({QStringLiteral("IP:127.0.0.1")}, -60, 3600);
    // Both have to exist before the table below dereferences them.
    ASSERT_TRUE(first && second);
    struct Case
    {
        const char *name;
        ServerIdentity identity;
        bool starts;
    };
    const Case cases[] = {
        {"its own key", *first, true},
        {"another certificate's key", {first->certificatePem, second->keyPem}, false},
        {"no certificate", {QByteArray("garbage"), first->keyPem}, false},
        {"no key", {first->certificatePem, QByteArray()}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's service, so each case starts from one that has never run.
        FakeService service;
        EXPECT_EQ(service.startWithCertificate(c.identity), c.starts);
        // A refused start also has to leave the service stopped, not half running.
        EXPECT_EQ(service.isRunning(), c.starts);
        if (c.starts) {
            EXPECT_TRUE(service.baseUrl().startsWith(QStringLiteral("https://127.0.0.1:")));
        }
        // Called after refused starts too, so stop() has to accept a service that is not running.
        service.stop();
    }
}

} // namespace
