#pragma once

#include "PushNotificationService.h"

#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QWebSocket;

// The push channel over one WebSocket connection to the service's push endpoint.
//
// The connection opens with the first registerForRemoteNotifications() (a later one while the
// connection is down tries at once) and is kept from then on: when it drops or cannot be made, it
// is tried again after a delay that starts at Options::initialBackoffSeconds, doubles with every
// failed attempt up to Options::maximumBackoffSeconds and starts afresh once a connection opens.
// Every new connection registers the device again. The delays run on Scheduler::shared(), so tests
// drive them.
//
// "wss" URLs use the service's TLS configuration (serviceTlsConfiguration(): system trust store,
// host-name checks, certificate errors always fatal) with the creator's extra authorities. A
// plain "ws" URL is the creator's choice, made only where the settings turn TLS off.
//
// The protocol: one JSON object per text message, with a "type".
//   client -> service  {"type": "register", "device_id": "<id>", "types": <type mask>}
//   service -> client  {"type": "token", "token": "<hex>"}      the device token, hexadecimal
//                      {"type": "error", "message": "<text>"}   the registration was refused
//                      {"type": "payload", "payload": {...}}     a notification
//   either way         {"type": "ping"} is answered {"type": "pong"}, which is otherwise ignored
// A "token" or "error" answers the registration in flight; the token reaches registered() as
// raw bytes, the error's message reaches failedToRegister(). A re-registration that the channel
// makes by itself after a reconnection reports only a token that differs from the one already
// delivered (a change the application must learn); its refusals are logged. Once such a
// re-registration is answered with a token, connectionRestored() tells the application that pushes
// may have been lost while the connection was down. A payload reaches
// notificationReceived() as a QVariantMap: texts stay texts, objects become QVariantMaps. The
// payload's own keys are passed on as they came; the application checks their types.
//
// A message that is not such an object (binary messages, malformed JSON, an unknown type, a
// field of the wrong type, a token that is not hexadecimal) or that is longer than
// Options::maximumMessageBytes is dropped with a warning that names the reason and never the
// content. Logged payloads have "auth_token" and "public_token" replaced, at any depth.
//
// Threading: main thread, like its base.
class WebSocketPushService : public PushNotificationService
{
    Q_OBJECT

public:
    struct Options
    {
        // "ws://" or "wss://"; urlForServer() makes it from the configured server.
        QUrl url;
        // Authorities trusted besides the system's (for a server of our own in tests).
        QList<QSslCertificate> additionalCaCertificates;
        // The device's id, sent with every registration.
        QString deviceId;
        double initialBackoffSeconds = 1.0;
        double maximumBackoffSeconds = 300.0;
        // Payloads are small dictionaries of texts; anything near this is not one.
        qint64 maximumMessageBytes = 64 * 1024;
    };

    // The push endpoint of a server given as "host[:port]": wss://host[:port]/push, or ws:// when
    // `useSsl` is off.
    static QUrl urlForServer(const QString &server, bool useSsl);

    explicit WebSocketPushService(const Options &options, QObject *parent = nullptr);
    ~WebSocketPushService() override;

    void registerForRemoteNotifications(int typeMask) override;
    // While connected, with a registration that asked for at least one kind and that the service
    // has not refused.
    bool remoteNotificationsEnabled() const override;

    bool isConnected() const;
    // The delay before the next connection attempt while one is scheduled, else 0.
    double pendingReconnectDelay() const;

Q_SIGNALS:
    // A connection attempt failed or an open connection closed; `reason` says why, without
    // secrets. Reconnection follows by itself.
    void connectionLost(const QString &reason);

private:
    void connectSocket();
    void onConnected();
    void onDisconnected();
    void onTextMessage(const QString &message);
    void onBinaryMessage(const QByteArray &message);
    void sendRegistration();
    void scheduleReconnect(const QString &reason);
    void handleToken(const QVariant &token);
    void handleError(const QVariant &message);
    void handlePayload(const QVariant &payload);
    void drop(const QString &reason, qint64 size);

    Options m_options;
    QPointer<QWebSocket> m_socket;
    bool m_connected = false;
    // Set once the application asked for a token: from then on the connection is kept.
    bool m_wanted = false;
    int m_typeMask = 0;
    // The application waits for an answer to its own request.
    bool m_answerPending = false;
    // The service refused the registration sent on this connection.
    bool m_refused = false;
    // A connection had been open before the current one, which registers again.
    bool m_everConnected = false;
    bool m_restorePending = false;
    bool m_hasDeliveredToken = false;
    QByteArray m_deliveredToken;
    double m_nextBackoff = 0.0;
    double m_pendingDelay = 0.0;
};
