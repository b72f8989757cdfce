#include "platform/services/WebSocketPushService.h"
#include "platform/foundation/ManualScheduler.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TempEnvironment.h"
#include "tools/fakeservice/FakeService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <mutex>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// Shared by all tests here and guarded by logMutex, since Qt may call a message handler from
// whichever thread logs.
QStringList logLines;
std::mutex logMutex;

// Keeps messages of every type and passes none on, so while it is installed the log can be read
// through capturedLog() alone.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard lock(logMutex);
    logLines.append(message);
}

// Returns a joined copy, so callers can search it without holding the lock.
QString capturedLog()
{
    std::lock_guard lock(logMutex);
    return logLines.join(u'\n');
}

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A push endpoint of the test's own: plain TCP accepted here, then upgraded by a WebSocket
// server, so that a test can also write raw bytes to the connection or cut it.
class TestPushServer
{
public:
    TestPushServer() : m_webSockets(u"test push"_s, QWebSocketServer::NonSecureMode)
    {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        // The raw socket is remembered before the WebSocket server takes it over, because
        // latestRaw() needs it later.
        QObject::connect(&m_tcp, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
                m_rawSockets.append(socket);
                m_webSockets.handleConnection(socket);
            }
        });
        // Fires once the upgrade is complete, so m_sockets holds finished WebSocket connections,
        // whereas m_rawSockets also holds those still in the handshake.
        QObject::connect(&m_webSockets, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket *socket = m_webSockets.nextPendingConnection()) {
                m_sockets.append(socket);
                QObject::connect(socket, &QWebSocket::textMessageReceived,
                                 [this](const QString &message) { m_received.append(message); });
            }
        });
    }

    // The accepted connections belong to the server's user.
    ~TestPushServer()
    {
        // The pointers turn null when a socket is destroyed elsewhere, and deleting null does
        // nothing. If a WebSocket takes its raw socket with it, the second loop therefore skips
        // that one. Both loops run while m_received still exists for the message handlers.
        for (const QPointer<QWebSocket> &socket : std::as_const(m_sockets))
            delete socket.data();
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_rawSockets))
            delete socket.data();
    }

    // Port 0 lets the system pick a free port; the reconnect test passes the earlier port to come
    // back at the same address.
    bool listen(quint16 port = 0) { return m_tcp.listen(QHostAddress::LocalHost, port); }
    // Closes the listener alone: accepted connections stay open, and new attempts are refused.
    void stopListening() { m_tcp.close(); }
    // Gives 0 while the server is not listening, so a test that wants the port later must read it
    // before stopListening().
    quint16 port() const { return m_tcp.serverPort(); }
    QUrl url() const { return QUrl(u"ws://127.0.0.1:%1/push"_s.arg(port())); }

    // Counts every connection upgraded so far, closed ones included, because entries are not
    // removed. A rise in this number therefore means a new connection.
    int connectionCount() const { return int(m_sockets.size()); }
    // Null before the first upgrade and also once the newest socket has been destroyed.
    QWebSocket *latest() const { return m_sockets.isEmpty() ? nullptr : m_sockets.last().data(); }
    QTcpSocket *latestRaw() const
    {
        return m_rawSockets.isEmpty() ? nullptr : m_rawSockets.last().data();
    }
    QStringList received() const { return m_received; }
    QJsonObject lastReceived() const
    {
        // With nothing received the index is -1, for which value() gives an empty string, and the
        // result is an empty object.
        return QJsonDocument::fromJson(m_received.value(m_received.size() - 1).toUtf8()).object();
    }
    // Needs an open connection, so callers first wait until the server has received something.
    void send(const QString &text) { latest()->sendTextMessage(text); }
    void send(const QJsonObject &object) { send(json(object)); }

private:
    QTcpServer m_tcp;
    QWebSocketServer m_webSockets;
    QList<QPointer<QTcpSocket>> m_rawSockets;
    QList<QPointer<QWebSocket>> m_sockets;
    QStringList m_received;
};

class WebSocketPushServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manual scheduler must be shared before a service is made, so that its reconnect
        // timers wait for advance() and not for real time.
        m_scheduler = std::make_shared<ManualScheduler>();
        Scheduler::setShared(m_scheduler);
        {
            std::lock_guard lock(logMutex);
            logLines.clear();
        }
        m_previousHandler = qInstallMessageHandler(captureLog);
        ASSERT_TRUE(m_server.listen());
    }

    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        // The service goes while the server and the shared scheduler still exist, as it may hold a
        // connection to the one and a timer on the other.
        m_service.reset();
        Scheduler::resetShared();
    }

    // Backoff runs from 1 to 8 seconds, short enough to list each step in a test. The server must
    // already be listening, since the URL takes its port at this moment. The reference is valid
    // until the next makeService() or TearDown().
    WebSocketPushService &makeService(qint64 maximumMessageBytes = 64 * 1024)
    {
        WebSocketPushService::Options options;
        options.url = m_server.url();
        options.deviceId = u"device-1"_s;
        options.initialBackoffSeconds = 1.0;
        options.maximumBackoffSeconds = 8.0;
        options.maximumMessageBytes = maximumMessageBytes;
        m_service = std::make_unique<WebSocketPushService>(options);
        return *m_service;
    }

    // Registers and answers with `token`; the connection stays open.
    void registerWithToken(const QString &token)
    {
        // Counting from the present size lets the helper work again on a connection that has
        // already registered. A failed wait leaves this helper alone, not the calling test, which
        // then fails at its own next wait.
        const qsizetype before = m_server.received().size();
        m_service->registerForRemoteNotifications(0xFF);
        ASSERT_TRUE(waitUntil([&] { return m_server.received().size() > before; }));
        m_server.send(QJsonObject{{u"type"_s, u"token"_s}, {u"token"_s, token}});
    }

    std::shared_ptr<ManualScheduler> m_scheduler;
    QtMessageHandler m_previousHandler = nullptr;
    TestPushServer m_server;
    std::unique_ptr<WebSocketPushService> m_service;
};

TEST_F(WebSocketPushServiceTest, RegistrationAnswersWithTheTokenAsRawBytes)
{
    WebSocketPushService &service = makeService();
    SignalRecorder registered(&service, &WebSocketPushService::registered);
    // Nothing is opened before the application asks, and no notification can come.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.connectionCount(), 0);
    EXPECT_FALSE(service.remoteNotificationsEnabled());

    registerWithToken(u"00ff10AB"_s);
    ASSERT_TRUE(waitUntil([&] { return registered.size() == 1; }));
    EXPECT_TRUE(service.remoteNotificationsEnabled());
    // The token is hex text in mixed case: "00ff10AB" becomes the four bytes 00 ff 10 ab. The
    // leading zero byte must survive, so byte arrays are compared and not C strings.
    EXPECT_EQ(registered.at(0).at(0).toByteArray(), QByteArray::fromHex("00ff10ab"));
    const QJsonObject registration = m_server.lastReceived();
    EXPECT_EQ(registration.value(u"type"_s).toString(), u"register"_s);
    EXPECT_EQ(registration.value(u"device_id"_s).toString(), u"device-1"_s);
    // isDouble() is true for any JSON number, so this makes sure that the mask is not sent as
    // text, which toInt() alone would report as 0.
    EXPECT_TRUE(registration.value(u"types"_s).isDouble());
    EXPECT_EQ(registration.value(u"types"_s).toInt(), 0xFF);

    // Asking again on the open connection is answered again, even with the same token; an empty
    // token is a token of no bytes.
    registerWithToken(QString());
    ASSERT_TRUE(waitUntil([&] { return registered.size() == 2; }));
    EXPECT_TRUE(registered.at(1).at(0).toByteArray().isEmpty());
    EXPECT_EQ(m_server.connectionCount(), 1);

    // Asking for no kind of notification switches them off.
    service.registerForRemoteNotifications(0);
    // Checked without turning the event loop: the switch takes effect inside the call, with no
    // answer from the server needed.
    EXPECT_FALSE(service.remoteNotificationsEnabled());
}

TEST_F(WebSocketPushServiceTest, PayloadsArriveWithTheirTypes)
{
    WebSocketPushService &service = makeService();
    SignalRecorder received(&service, &WebSocketPushService::notificationReceived);
    registerWithToken(u"aa"_s);

    const QJsonObject alert{{u"loc-key"_s, u"new_message"_s},
                            {u"loc-args"_s, QJsonArray{u"+15550001"_s}}};
    // The id is 2^32 + 1 written as a string. It has to arrive as a string, since a 32-bit
    // conversion would turn it into 1. The "0" must likewise stay text and not become a number or
    // a false.
    m_server.send(
        QJsonObject{{u"type"_s, u"payload"_s},
                    {u"payload"_s, QJsonObject{{u"aps"_s, QJsonObject{{u"alert"_s, alert}}},
                                               {u"svr_msg_id"_s, u"4294967297"_s},
                                               {u"roster_changed"_s, u"0"_s}}}});
    m_server.send(QJsonObject{
        {u"type"_s, u"payload"_s},
        {u"payload"_s, QJsonObject{{u"aps"_s, QJsonObject{{u"alert"_s, u"Hello"_s}}}}}});
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));

    const QVariantMap first = received.at(0).at(0).toMap();
    EXPECT_EQ(first.value(u"svr_msg_id"_s).typeId(), QMetaType::QString);
    EXPECT_EQ(first.value(u"svr_msg_id"_s).toString(), u"4294967297"_s);
    EXPECT_EQ(first.value(u"roster_changed"_s).typeId(), QMetaType::QString);
    // The nested objects must be maps already; the alert is a map in the first payload and a plain
    // string in the second, and both forms have to pass through.
    ASSERT_EQ(first.value(u"aps"_s).typeId(), QMetaType::QVariantMap);
    const QVariant firstAlert = first.value(u"aps"_s).toMap().value(u"alert"_s);
    ASSERT_EQ(firstAlert.typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(firstAlert.toMap().value(u"loc-key"_s).toString(), u"new_message"_s);
    EXPECT_EQ(firstAlert.toMap().value(u"loc-args"_s).toList().value(0).toString(), u"+15550001"_s);

    const QVariant secondAlert =
        received.at(1).at(0).toMap().value(u"aps"_s).toMap().value(u"alert"_s);
    EXPECT_EQ(secondAlert.typeId(), QMetaType::QString);
    EXPECT_EQ(secondAlert.toString(), u"Hello"_s);

    // The service may check that the device is still there.
    m_server.send(QJsonObject{{u"type"_s, u"ping"_s}});
    // The last message before this was the registration, so a "pong" here is the reply to the
    // ping. The ping itself must not surface as a notification.
    ASSERT_TRUE(waitUntil([&] { return m_server.lastReceived().value(u"type"_s) == u"pong"_s; }));
    EXPECT_EQ(received.size(), 2);
}

TEST_F(WebSocketPushServiceTest, RefusalIsReportedWithItsDescription)
{
    WebSocketPushService &service = makeService();
    SignalRecorder registered(&service, &WebSocketPushService::registered);
    SignalRecorder failed(&service, &WebSocketPushService::failedToRegister);
    service.registerForRemoteNotifications(0xFF);
    // The refusal can be sent once the registration has come in, for until then there may be no
    // connection to send it on.
    ASSERT_TRUE(waitUntil([&] { return m_server.received().size() == 1; }));
    m_server.send(QJsonObject{{u"type"_s, u"error"_s}, {u"message"_s, u"device is barred"_s}});
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 1; }));
    EXPECT_EQ(failed.at(0).at(0).toString(), u"device is barred"_s);
    EXPECT_EQ(registered.size(), 0);
    // The connection is up, but nothing will come through it.
    EXPECT_TRUE(service.isConnected());
    EXPECT_FALSE(service.remoteNotificationsEnabled());
}

TEST_F(WebSocketPushServiceTest, MalformedAndOversizedMessagesAreDroppedWithoutTheirContent)
{
    constexpr qint64 kCap = 1024;
    WebSocketPushService &service = makeService(kCap);
    SignalRecorder registered(&service, &WebSocketPushService::registered);
    SignalRecorder failed(&service, &WebSocketPushService::failedToRegister);
    SignalRecorder received(&service, &WebSocketPushService::notificationReceived);
    SignalRecorder lost(&service, &WebSocketPushService::connectionLost);
    service.registerForRemoteNotifications(0xFF);
    ASSERT_TRUE(waitUntil([&] { return m_server.received().size() == 1; }));

    const QString secret = u"SECRET-in-garbage"_s;
    // The filler alone has 1024 characters, so with the JSON around it the message is over the
    // cap. The secret sits at its end, where a log of the whole message would show it.
    const QString huge = json(
        QJsonObject{{u"type"_s, u"payload"_s},
                    {u"payload"_s, QJsonObject{{u"svr_msg_id"_s, u"1"_s},
                                               {u"filler"_s, QString(int(kCap), u'x') + secret}}}});
    // Each frame breaks in its own way: not JSON, not an object, a field of the wrong type, a
    // token that is not hex, a token with an odd number of digits ("abc"), a missing payload, an
    // unknown type, or too long.
    const QStringList frames = {
        u"not json "_s + secret,
        u"[1, 2]"_s,
        u"{\"type\": 5, \"token\": \"aa\"}"_s,
        u"{\"type\": \"token\", \"token\": 12}"_s,
        u"{\"type\": \"token\", \"token\": \"xyz-"_s + secret + u"\"}"_s,
        u"{\"type\": \"token\", \"token\": \"abc\"}"_s,
        u"{\"type\": \"error\", \"message\": {\"text\": \"no\"}}"_s,
        u"{\"type\": \"payload\", \"payload\": \""_s + secret + u"\"}"_s,
        u"{\"type\": \"payload\"}"_s,
        u"{\"type\": \"mystery\", \"auth_token\": \""_s + secret + u"\"}"_s,
        huge,
    };
    for (const QString &frame : frames)
        m_server.send(frame);
    m_server.latest()->sendBinaryMessage(secret.toUtf8());
    // The connection survives them all: a good payload after them still arrives.
    m_server.send(QJsonObject{{u"type"_s, u"payload"_s},
                              {u"payload"_s, QJsonObject{{u"svr_msg_id"_s, u"7"_s}}}});
    // Messages on one connection arrive in order, so once this payload is in, all the bad frames
    // have been dealt with and the zero counts below mean something.
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toMap().value(u"svr_msg_id"_s).toString(), u"7"_s);
    EXPECT_EQ(registered.size(), 0);
    EXPECT_EQ(failed.size(), 0);
    EXPECT_EQ(lost.size(), 0);
    // Eleven text frames and one binary message give 12. The word is counted, so each drop must be
    // logged once and no other line may contain it.
    EXPECT_EQ(capturedLog().count(u"dropped"_s), frames.size() + 1);
    EXPECT_FALSE(capturedLog().contains(secret));
}

// The channel hands payloads to the application whole and logs none of them: the application
// logs each payload once, without its secrets.
TEST_F(WebSocketPushServiceTest, PayloadsReachTheApplicationWholeAndAreNotLoggedOnTheWay)
{
    WebSocketPushService &service = makeService();
    SignalRecorder received(&service, &WebSocketPushService::notificationReceived);
    registerWithToken(u"aa"_s);
    m_server.send(QJsonObject{
        {u"type"_s, u"payload"_s},
        {u"payload"_s, QJsonObject{{u"auth_token"_s, u"AUTH-SECRET-1"_s},
                                   {u"public_token"_s, u"PUBLIC-SECRET-2"_s},
                                   {u"nested"_s, QJsonArray{QJsonObject{
                                                     {u"auth_token"_s, u"AUTH-SECRET-3"_s}}}}}}});
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    const QVariantMap payload = received.at(0).at(0).toMap();
    EXPECT_EQ(payload.value(u"auth_token"_s).toString(), u"AUTH-SECRET-1"_s);
    EXPECT_EQ(payload.value(u"public_token"_s).toString(), u"PUBLIC-SECRET-2"_s);
    const QString log = capturedLog();
    EXPECT_FALSE(log.contains(u"SECRET"_s)) << log.toStdString();
    // Even the key names stay out of the log, not just the secret values.
    EXPECT_FALSE(log.contains(u"nested"_s)) << log.toStdString();
}

TEST_F(WebSocketPushServiceTest, ReconnectsWithCappedBackoffAndRegistersAgain)
{
    WebSocketPushService &service = makeService();
    SignalRecorder registered(&service, &WebSocketPushService::registered);
    SignalRecorder received(&service, &WebSocketPushService::notificationReceived);
    registerWithToken(u"0a0b"_s);
    ASSERT_TRUE(waitUntil([&] { return registered.size() == 1; }));
    // Read while the server still listens, because the port is gone once it stops.
    const quint16 port = m_server.port();

    // The service goes away in the middle of a message: a frame that announces 100 bytes
    // brings 10, then the connection is cut.
    m_server.stopListening();
    QTcpSocket *raw = m_server.latestRaw();
    ASSERT_NE(raw, nullptr);
    // The first byte marks a complete text message and the second, 0x64, is the length 100 without
    // a mask, as servers send it. The bytes go to the raw socket because the WebSocket class would
    // not send a broken frame.
    raw->write(QByteArray("\x81\x64", 2) + QByteArray(10, '{'));
    raw->flush();
    raw->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return service.pendingReconnectDelay() == 1.0; }));
    EXPECT_FALSE(service.isConnected());
    EXPECT_FALSE(service.remoteNotificationsEnabled());

    // Nothing is tried before the delay is over; each refused attempt doubles it, up to the cap.
    m_scheduler->advance(0.9);
    // The pending delay is the full length of the wait, not what is left of it: after 0.9 seconds
    // it still reads 1.0.
    EXPECT_EQ(service.pendingReconnectDelay(), 1.0);
    m_scheduler->advance(0.1);
    // The attempt after 1 second is refused and sets 2; advancing by 2 leads to 4, then to 8,
    // where the next doubling to 16 is cut back to 8. Each wait lets the refusal arrive before
    // time moves again.
    for (double expected : {2.0, 4.0, 8.0, 8.0}) {
        ASSERT_TRUE(waitUntil([&] { return service.pendingReconnectDelay() == expected; }))
            << "waiting for " << expected << ", have " << service.pendingReconnectDelay();
        m_scheduler->advance(expected);
    }
    ASSERT_TRUE(waitUntil([&] { return service.pendingReconnectDelay() == 8.0; }));

    // Back again: the connection registers by itself; the same token is not announced twice.
    ASSERT_TRUE(m_server.listen(port));
    const int connections = m_server.connectionCount();
    m_scheduler->advance(8.0);
    // Two registrations in all: the one from the start of the test and the one the service sent by
    // itself on reconnecting.
    ASSERT_TRUE(waitUntil([&] {
        return m_server.connectionCount() > connections && m_server.received().size() == 2;
    }));
    EXPECT_EQ(m_server.lastReceived().value(u"type"_s).toString(), u"register"_s);
    m_server.send(QJsonObject{{u"type"_s, u"token"_s}, {u"token"_s, u"0a0b"_s}});
    // A payload after the token shows that the token had been read (and not delivered).
    m_server.send(QJsonObject{{u"type"_s, u"payload"_s},
                              {u"payload"_s, QJsonObject{{u"svr_msg_id"_s, u"5"_s}}}});
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(registered.size(), 1);
    EXPECT_TRUE(service.isConnected());
    EXPECT_TRUE(service.remoteNotificationsEnabled());

    // The open connection reset the delay; a changed token after the next reconnection is news.
    m_server.latest()->abort();
    ASSERT_TRUE(waitUntil([&] { return service.pendingReconnectDelay() == 1.0; }));
    m_scheduler->advance(1.0);
    ASSERT_TRUE(waitUntil([&] { return m_server.received().size() == 3; }));
    m_server.send(QJsonObject{{u"type"_s, u"token"_s}, {u"token"_s, u"0c0d"_s}});
    ASSERT_TRUE(waitUntil([&] { return registered.size() == 2; }));
    EXPECT_EQ(registered.at(1).at(0).toByteArray(), QByteArray::fromHex("0c0d"));
}

// One certificate and what the service should make of it. The alternative name is used for
// authority-signed certificates and ignored for the self-signed one; name becomes the ending of
// the test's name.
struct TlsCase
{
    const char *name;
    bool authoritySigned;
    QString subjectAlternativeName;
    bool trustAuthority;
    bool accepted;
};

class WebSocketPushServiceTlsTest : public WebSocketPushServiceTest,
                                    public ::testing::WithParamInterface<TlsCase>
{
};

TEST_P(WebSocketPushServiceTlsTest, OnlyATrustedCertificateForTheHostIsAccepted)
{
    const TlsCase &tls = GetParam();
    FakeService https;
    if (tls.authoritySigned) {
        FakeService::Certificate certificate;
        certificate.subjectAlternativeName = tls.subjectAlternativeName;
        ASSERT_TRUE(https.startWithAuthoritySignedCertificate(certificate));
    } else {
        ASSERT_TRUE(https.startWithSelfSignedCertificate());
    }
    WebSocketPushService::Options options;
    // The address has no path; the /push request expected below comes from the URL built here.
    options.url = WebSocketPushService::urlForServer(u"127.0.0.1:%1"_s.arg(https.port()), true);
    options.deviceId = u"device-1"_s;
    // Without this the test authority is unknown to the service, which is what the
    // "unknownAuthority" row relies on.
    if (tls.trustAuthority)
        options.additionalCaCertificates =
            QSslCertificate::fromData(https.authorityCertificatePem());
    WebSocketPushService service(options);
    SignalRecorder lost(&service, &WebSocketPushService::connectionLost);
    service.registerForRemoteNotifications(0xFF);
    // The stand-in speaks HTTP only, so even an accepted handshake ends without a WebSocket.
    ASSERT_TRUE(waitUntil([&] { return lost.size() >= 1; }));
    if (tls.accepted) {
        // Exactly one request, because the retry waits on the manual scheduler and this test does
        // not advance it.
        ASSERT_EQ(https.requestsForPath(u"/push"_s).size(), 1);
        EXPECT_EQ(https.requestsForPath(u"/push"_s).at(0).header(u"Upgrade"_s).toLower(),
                  u"websocket"_s);
    } else {
        // No request at all: the refusal comes during the handshake, before any HTTP, and so
        // before any header, has been sent.
        EXPECT_EQ(https.requestCount(), 0);
        EXPECT_TRUE(capturedLog().contains(u"certificate rejected"_s));
    }
    EXPECT_GT(service.pendingReconnectDelay(), 0.0);
}

// Acceptance needs both a trusted authority and a matching name. "unknownAuthority" has the right
// address but no trust, "otherHost" has the trust but another name, and "selfSigned" has neither.
INSTANTIATE_TEST_SUITE_P(
    Certificates, WebSocketPushServiceTlsTest,
    ::testing::Values(TlsCase{"trusted", true, u"IP:127.0.0.1"_s, true, true},
                      TlsCase{"selfSigned", false, QString(), false, false},
                      TlsCase{"unknownAuthority", true, u"IP:127.0.0.1"_s, false, false},
                      TlsCase{"otherHost", true, u"DNS:other.example"_s, true, false}),
    [](const ::testing::TestParamInfo<TlsCase> &info) { return std::string(info.param.name); });

} // namespace
