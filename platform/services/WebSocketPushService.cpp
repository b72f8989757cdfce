/*
 * Keeps a WebSocket to the push endpoint, registers the device over it and turns the incoming JSON
 * messages into signals. registerForRemoteNotifications opens the socket, onConnected sends the
 * registration, and onTextMessage passes the answers and payloads to their handlers. A failed
 * attempt and a closed connection both end in onDisconnected, which lets the socket go and has
 * scheduleReconnect queue the next connectSocket. m_socket is set from the start of an attempt, so
 * only m_connected tells whether the connection is open.
 */
#include "WebSocketPushService.h"

#include "platform/foundation/Scheduler.h"
#include "platform/net/TlsConfiguration.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSslError>
#include <QWebSocket>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kReconnectRequest = u"push_reconnect"_s;

// Needed before decoding because QByteArray::fromHex silently skips characters that are not
// hexadecimal. "0aF3" passes; "abc" fails for its odd length.
bool isHexText(const QString &text)
{
    if (text.size() % 2 != 0)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

} // namespace

QUrl WebSocketPushService::urlForServer(const QString &server, bool useSsl)
{
    return QUrl((useSsl ? u"wss://"_s : u"ws://"_s) + server + u"/push"_s);
}

WebSocketPushService::WebSocketPushService(const Options &options, QObject *parent)
    : PushNotificationService(parent), m_options(options),
      m_nextBackoff(options.initialBackoffSeconds)
{}

WebSocketPushService::~WebSocketPushService()
{
    // The queued reconnection captures `this`, so it must not outlive the object.
    Scheduler::shared().cancelPreviousPerformRequests(this);
    if (m_socket) {
        // Disconnected first, because abort() can emit disconnected, which would lead
        // onDisconnected to schedule a new attempt during destruction.
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
    }
}

void WebSocketPushService::registerForRemoteNotifications(int typeMask)
{
    m_wanted = true;
    m_typeMask = typeMask;
    // Makes handleToken report the next token even when it equals the one already delivered.
    m_answerPending = true;
    if (m_connected) {
        sendRegistration();
    } else if (!m_socket) {
        // The application asks now: a scheduled attempt is brought forward. The delay after
        // another failure still grows from where it was.
        Scheduler::shared().cancelPreviousPerformRequests(this, kReconnectRequest);
        connectSocket();
    }
    // Otherwise the connection in progress registers when it opens.
}

bool WebSocketPushService::isConnected() const
{
    return m_connected;
}

bool WebSocketPushService::remoteNotificationsEnabled() const
{
    // Does not wait for the token: sendRegistration clears m_refused, so this can be true while
    // the answer is still on its way.
    return m_wanted && m_connected && m_typeMask != 0 && !m_refused;
}

double WebSocketPushService::pendingReconnectDelay() const
{
    return m_pendingDelay;
}

void WebSocketPushService::connectSocket()
{
    m_pendingDelay = 0.0;
    const QString scheme = m_options.url.scheme();
    // No retry is scheduled here, since waiting would not change the URL.
    if (scheme != u"ws"_s && scheme != u"wss"_s) {
        qWarning() << "WebSocketPushService: not a WebSocket URL, no connection";
        return;
    }
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Set before open(), because the handlers compare the signal's sender with m_socket.
    m_socket = socket;
    // Qt closes the connection on anything far above our own limit, before it is held in full.
    const quint64 hardLimit = quint64(std::max<qint64>(m_options.maximumMessageBytes, 1024)) * 4;
    // With the default limit of 64 KiB this is 256 KiB. A message between the two still arrives,
    // and onTextMessage drops it without losing the connection.
    socket->setMaxAllowedIncomingMessageSize(hardLimit);
    socket->setMaxAllowedIncomingFrameSize(hardLimit);
#ifndef QT_NO_SSL
    socket->setSslConfiguration(serviceTlsConfiguration(m_options.additionalCaCertificates));
    connect(socket, &QWebSocket::sslErrors, this, [](const QList<QSslError> &errors) {
        // Never ignored: the handshake fails and the connection is retried later.
        for (const QSslError &error : errors)
            qWarning() << "WebSocketPushService: certificate rejected:" << error.errorString();
    });
#endif
    connect(socket, &QWebSocket::connected, this, &WebSocketPushService::onConnected);
    connect(socket, &QWebSocket::disconnected, this, &WebSocketPushService::onDisconnected);
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) {
                // A failed attempt may end without a disconnection; treat both as one loss.
                if (socket == m_socket && !m_connected)
                    onDisconnected();
            });
    connect(socket, &QWebSocket::textMessageReceived, this, &WebSocketPushService::onTextMessage);
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            &WebSocketPushService::onBinaryMessage);
    socket->open(m_options.url);
}

void WebSocketPushService::onConnected()
{
    if (sender() != m_socket)
        return;
    m_connected = true;
    m_nextBackoff = m_options.initialBackoffSeconds;
    // Read before m_everConnected is set, so it is false on the first connection and true on each
    // later one.
    m_restorePending = m_everConnected;
    m_everConnected = true;
    if (m_wanted)
        sendRegistration();
}

void WebSocketPushService::onDisconnected()
{
    QWebSocket *socket = m_socket;
    // An error and a disconnection may both report the same loss; whichever comes second finds no
    // socket and ends here, so the backoff grows once.
    if (!socket)
        return;
    const QString reason =
        socket->errorString().isEmpty() ? u"connection closed"_s : socket->errorString();
    // Cleared before connectionLost is emitted, so a listener that registers again at once can
    // open a new socket.
    m_socket = nullptr;
    m_connected = false;
    socket->disconnect(this);
    // This runs inside a signal of the socket itself, so deletion has to wait for the event loop.
    socket->deleteLater();
    scheduleReconnect(reason);
}

void WebSocketPushService::scheduleReconnect(const QString &reason)
{
    qWarning() << "WebSocketPushService: connection lost:" << reason;
    Q_EMIT connectionLost(reason);
    if (!m_wanted)
        return;
    // The current value is used before it is doubled: with the defaults the waits are 1, 2, 4 and
    // so on up to 256 seconds, then 300, as 512 exceeds the maximum.
    const double delay = m_nextBackoff;
    m_nextBackoff = std::min(m_nextBackoff * 2.0, m_options.maximumBackoffSeconds);
    m_pendingDelay = delay;
    Scheduler::shared().cancelPreviousPerformRequests(this, kReconnectRequest);
    Scheduler::shared().performAfterDelay(delay, this, kReconnectRequest, [this] {
        // A registration made during the wait may already have started an attempt.
        if (!m_socket)
            connectSocket();
    });
}

void WebSocketPushService::sendRegistration()
{
    const QJsonObject registration{
        {u"type"_s, u"register"_s}, {u"device_id"_s, m_options.deviceId}, {u"types"_s, m_typeMask}};
    m_refused = false;
    m_socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(registration).toJson(QJsonDocument::Compact)));
}

void WebSocketPushService::drop(const QString &reason, qint64 size)
{
    qWarning().noquote() << "WebSocketPushService: dropped a message of" << size
                         << "bytes:" << reason;
}

void WebSocketPushService::onBinaryMessage(const QByteArray &message)
{
    drop(u"binary message"_s, message.size());
}

void WebSocketPushService::onTextMessage(const QString &message)
{
    if (sender() != m_socket)
        return;
    // The limit counts UTF-8 bytes, whereas QString::size() counts UTF-16 units: "é" is one unit
    // but two bytes.
    const QByteArray bytes = message.toUtf8();
    if (bytes.size() > m_options.maximumMessageBytes) {
        drop(u"too long"_s, bytes.size());
        return;
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) {
        drop(u"not a JSON object"_s, bytes.size());
        return;
    }
    const QVariantMap object = json.object().toVariantMap();
    const QVariant type = object.value(u"type"_s);
    // The type is checked strictly because QVariant::toString() would also turn a number into
    // text.
    if (type.typeId() != QMetaType::QString) {
        drop(u"no type"_s, bytes.size());
        return;
    }
    const QString kind = type.toString();
    if (kind == u"token"_s)
        handleToken(object.value(u"token"_s));
    else if (kind == u"error"_s)
        handleError(object.value(u"message"_s));
    else if (kind == u"payload"_s)
        handlePayload(object.value(u"payload"_s));
    else if (kind == u"ping"_s)
        m_socket->sendTextMessage(u"{\"type\":\"pong\"}"_s);
    else if (kind != u"pong"_s)
        drop(u"unknown type"_s, bytes.size());
}

void WebSocketPushService::handleToken(const QVariant &token)
{
    if (token.typeId() != QMetaType::QString || !isHexText(token.toString())) {
        drop(u"token is not hexadecimal text"_s, -1);
        return;
    }
    const QByteArray bytes = QByteArray::fromHex(token.toString().toLatin1());
    // After a reconnection that brings the same token, nothing is pending or changed, so
    // registered() stays silent and only connectionRestored() is emitted.
    const bool changed = !m_hasDeliveredToken || bytes != m_deliveredToken;
    const bool restored = std::exchange(m_restorePending, false);
    if (m_answerPending || changed) {
        // The state is updated before the signal, so a listener that registers again from it does
        // not have its new request cleared.
        m_answerPending = false;
        m_hasDeliveredToken = true;
        m_deliveredToken = bytes;
        Q_EMIT registered(bytes);
    }
    // After the token, so that the application fetches with the token the service now knows.
    if (restored)
        Q_EMIT connectionRestored();
}

void WebSocketPushService::handleError(const QVariant &message)
{
    if (message.typeId() != QMetaType::QString) {
        drop(u"error message is not text"_s, -1);
        return;
    }
    qWarning().noquote() << "WebSocketPushService: registration refused:" << message.toString();
    m_refused = true;
    // A refused registration restores nothing, so a later token on this connection does not
    // announce a restoration.
    m_restorePending = false;
    // Without a pending request of the application, the refusal answers the channel's own
    // registration and stays in the log.
    if (!m_answerPending)
        return;
    m_answerPending = false;
    Q_EMIT failedToRegister(message.toString());
}

void WebSocketPushService::handlePayload(const QVariant &payload)
{
    // toVariantMap() turns nested objects into QVariantMap, so an absent payload, a text or an
    // array is dropped here, while an empty object passes.
    if (payload.typeId() != QMetaType::QVariantMap) {
        drop(u"payload is not an object"_s, -1);
        return;
    }
    // The application logs each payload once, without what it must not keep.
    Q_EMIT notificationReceived(payload.toMap());
}
