/*
 * Runs a WebSocket server on a thread of its own, hands out device tokens and sends JSON payloads
 * to the devices that hold them. Calls from other threads read and change the token tables under
 * m_mutex and post the actual send to the endpoint's thread, where the sockets are used. The
 * socket table belongs to that thread alone and needs no lock; m_connectedTokens mirrors it under
 * the mutex so that callers can tell who is connected. start() has to succeed before a push goes
 * out, and stop() lets the sends already queued run before it takes the connections down.
 */
#include "tools/localservice/LocalPush.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketServer>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Limit for one incoming message, 65536 bytes, set on each connection in onNewConnection().
constexpr quint64 kMaximumMessageBytes = 64 * 1024;
// Has to stay a multiple of 4, because newToken() fills whole 32-bit words: 32 bytes are 8 words
// and give 64 hexadecimal digits.
constexpr int kTokenBytes = 32;

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Upper case is the form in which the tables keep tokens; the lookups convert what they are given
// with toUpper() to match it.
QString newToken()
{
    std::array<quint32, kTokenBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QByteArray(reinterpret_cast<const char *>(words.data()), kTokenBytes).toHex().toUpper();
}

} // namespace

LocalPush::LocalPush() = default;

// A QThread must not be destroyed while it runs. Without a successful start(), stop() returns at
// once.
LocalPush::~LocalPush()
{
    stop();
}

// A second call while running answers true and keeps the first identity. The lock is given up
// before the blocking call below, whose function takes the same mutex on the other thread; holding
// it here would deadlock.
bool LocalPush::start(const std::optional<ServerIdentity> &identity)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_running)
            return true;
    }
    QSslConfiguration tls;
    // Parsed before the thread starts, so a bad identity leaves nothing to undo. The key is read
    // as an elliptic-curve key; an RSA key comes out null and start() answers false.
    if (identity) {
        const QSslCertificate certificate(identity->certificatePem, QSsl::Pem);
        const QSslKey key(identity->keyPem, QSsl::Ec, QSsl::Pem);
        if (certificate.isNull() || key.isNull())
            return false;
        tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
    }
    m_thread.setObjectName(u"local push"_s);
    // Made without a parent, since an object with a parent cannot be moved to another thread.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    bool listening = false;
    // The call waits until the function has run, which is why it may capture these local variables
    // by reference.
    QMetaObject::invokeMethod(
        m_context,
        [this, &listening, &identity, &tls] {
            // Created on the endpoint's thread so that the server and the sockets it accepts
            // belong there, and as a child of m_context so that it is deleted along with it.
            m_server = new QWebSocketServer(u"local push"_s,
                                            identity ? QWebSocketServer::SecureMode
                                                     : QWebSocketServer::NonSecureMode,
                                            m_context);
            if (identity)
                m_server->setSslConfiguration(tls);
            QObject::connect(m_server, &QWebSocketServer::newConnection, m_context,
                             [this] { onNewConnection(); });
            // Port 0 lets the system pick a free port, which serverPort() then reports.
            listening = m_server->listen(QHostAddress::LocalHost, 0);
            std::lock_guard lock(m_mutex);
            m_port = listening ? m_server->serverPort() : 0;
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        m_thread.quit();
        m_thread.wait();
        // Deletes the server too, as its child, so m_server only needs clearing. The thread has
        // ended by now and can be started again.
        delete m_context;
        m_context = nullptr;
        m_server = nullptr;
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_running = true;
    m_secure = identity.has_value();
    return true;
}

void LocalPush::stop()
{
    {
        // queueSend() checks m_running and posts under this same mutex. Once the flag is down,
        // every accepted send is already in the thread's queue, ahead of the blocking call below.
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        // No push is queued from here on.
        m_running = false;
    }
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_socketOfToken.clear();
            m_server->close();
            // The server and the connections go on their own thread, where their timers run,
            // without reporting their closing back here.
            const QObjectList children = m_context->children();
            for (QObject *child : children)
                child->disconnect(m_context);
            // The list is a copy, because each deleted child takes itself out of m_context's own
            // list.
            qDeleteAll(children);
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_context;
    m_context = nullptr;
    m_server = nullptr;
    std::lock_guard lock(m_mutex);
    // Issued tokens, device ids and account bindings are kept, so after another start() a device
    // gets its old token back and still belongs to its account.
    m_connectedTokens.clear();
    m_port = 0;
}

int LocalPush::port() const
{
    std::lock_guard lock(m_mutex);
    return m_port;
}

QString LocalPush::url() const
{
    std::lock_guard lock(m_mutex);
    return u"%1://127.0.0.1:%2/push"_s.arg(m_secure ? u"wss"_s : u"ws"_s).arg(m_port);
}

// A token has one account at a time: binding it again moves it to the new one.
void LocalPush::bindToken(const QString &token, const QString &account)
{
    const QString key = token.toUpper();
    std::lock_guard lock(m_mutex);
    if (m_issuedTokens.contains(key) && !account.isEmpty())
        m_accountOfToken.insert(key, account);
}

QString LocalPush::accountOfToken(const QString &token) const
{
    std::lock_guard lock(m_mutex);
    return m_accountOfToken.value(token.toUpper());
}

// The tokens are collected under the lock and sent to after it is released, since queueSend()
// locks the same non-recursive mutex.
int LocalPush::pushToAccount(const QString &account, const QJsonObject &payload)
{
    QStringList tokens;
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return 0;
        for (auto it = m_accountOfToken.cbegin(); it != m_accountOfToken.cend(); ++it) {
            if (it.value() == account && m_connectedTokens.contains(it.key()))
                tokens.append(it.key());
        }
    }
    for (const QString &token : std::as_const(tokens))
        queueSend(token, payload);
    return int(tokens.size());
}

// True means queued, not delivered: the connection may still close before the send runs.
bool LocalPush::pushToToken(const QString &token, const QJsonObject &payload)
{
    const QString key = token.toUpper();
    {
        std::lock_guard lock(m_mutex);
        if (!m_running || !m_connectedTokens.contains(key))
            return false;
    }
    queueSend(key, payload);
    return true;
}

// Carries the sender and the id, but not the text of the message.
QJsonObject LocalPush::newMessagePayload(const QString &sender, qint64 serverMessageId)
{
    const QJsonObject alert{{u"loc-key"_s, u"new_message"_s}, {u"loc-args"_s, QJsonArray{sender}}};
    return QJsonObject{{u"aps"_s, QJsonObject{{u"alert"_s, alert}}},
                       {u"svr_msg_id"_s, QString::number(serverMessageId)}};
}

// Expects the token in upper case. The JSON is written out on the calling thread, so the queued
// function holds only copies of two strings.
void LocalPush::queueSend(const QString &token, const QJsonObject &payload)
{
    const QString message =
        compactJson(QJsonObject{{u"type"_s, u"payload"_s}, {u"payload"_s, payload}});
    std::lock_guard lock(m_mutex);
    // Checked again because stop() may have run since the caller looked. Holding the lock while
    // posting also keeps stop() from deleting m_context meanwhile.
    if (!m_running)
        return;
    QMetaObject::invokeMethod(
        m_context,
        [this, token, message] {
            // The socket is looked up when the send runs, so the message goes to the connection
            // that holds the token then, and is dropped when there is none.
            if (QWebSocket *socket = m_socketOfToken.value(token))
                socket->sendTextMessage(message);
        },
        Qt::QueuedConnection);
}

void LocalPush::onNewConnection()
{
    // Takes all waiting connections, as more than one may be pending when the signal is handled.
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        // As a child of m_context the socket is among those stop() deletes.
        socket->setParent(m_context);
        socket->setMaxAllowedIncomingMessageSize(kMaximumMessageBytes);
        QObject::connect(socket, &QWebSocket::textMessageReceived, m_context,
                         [this, socket](const QString &message) { onMessage(socket, message); });
        QObject::connect(socket, &QWebSocket::disconnected, m_context,
                         [this, socket] { onClosed(socket); });
    }
}

void LocalPush::onMessage(QWebSocket *socket, const QString &message)
{
    // Text that is not a JSON object gives an empty object, hence an empty type, and is ignored
    // below.
    const QJsonObject request = QJsonDocument::fromJson(message.toUtf8()).object();
    const QString type = request.value(u"type"_s).toString();
    if (type == u"ping"_s) {
        socket->sendTextMessage(compactJson(QJsonObject{{u"type"_s, u"pong"_s}}));
        return;
    }
    if (type != u"register"_s)
        return;
    const QString deviceId = request.value(u"device_id"_s).toString();
    if (deviceId.isEmpty()) {
        socket->sendTextMessage(
            compactJson(QJsonObject{{u"type"_s, u"error"_s}, {u"message"_s, u"No device id"_s}}));
        return;
    }
    QString token;
    {
        std::lock_guard lock(m_mutex);
        token = m_tokenOfDevice.value(deviceId);
        if (token.isEmpty()) {
            token = newToken();
            m_tokenOfDevice.insert(deviceId, token);
            m_issuedTokens.insert(token);
        }
        // A push may see the token as connected before the socket is stored below. Its send is
        // queued to this very thread, so it runs only after this function is done and finds the
        // socket.
        m_connectedTokens.insert(token);
    }
    // A device that registers again on a new connection moves its token there.
    QWebSocket *previous = m_socketOfToken.value(token);
    m_socketOfToken.insert(token, socket);
    socket->setProperty("token", token);
    // The old connection stays open but loses its token, so its closing later does not touch the
    // entry of the new one.
    if (previous && previous != socket)
        previous->setProperty("token", QString());
    socket->sendTextMessage(compactJson(QJsonObject{{u"type"_s, u"token"_s}, {u"token"_s, token}}));
}

void LocalPush::onClosed(QWebSocket *socket)
{
    const QString token = socket->property("token").toString();
    if (!token.isEmpty() && m_socketOfToken.value(token) == socket) {
        m_socketOfToken.remove(token);
        std::lock_guard lock(m_mutex);
        m_connectedTokens.remove(token);
    }
    // Deleted later because this runs inside a signal of the socket itself.
    socket->deleteLater();
}
