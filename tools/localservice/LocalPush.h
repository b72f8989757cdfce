#pragma once

#include "tools/fakeservice/CertificateAuthority.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QThread>

#include <memory>
#include <mutex>
#include <optional>

class QWebSocket;
class QWebSocketServer;

// The local service's push endpoint: a WebSocket server on 127.0.0.1 (an ephemeral port, wss with
// a given certificate or plain ws) that speaks the push channel's protocol (see
// WebSocketPushService). A device registers with {"type": "register", "device_id": ..., "types":
// ...} and is answered with a device token of 32 random bytes in hexadecimal ({"type": "token",
// "token": ...}); the same device id gets the same token again on a later registration, so that
// reconnections keep it. A registration without a device id is refused ({"type": "error",
// "message": ...}).
//
// A token belongs to the account whose authenticated request last carried it (bindToken(), from
// the HTTP side). pushToAccount() sends a payload to every connected device of an account,
// pushToToken() to one device.
//
// Threading: the server and its connections live on a thread of their own with its own event
// loop; every public member may be called from any thread. Pushes are queued to that thread.
class LocalPush
{
public:
    LocalPush();
    LocalPush(const LocalPush &) = delete;
    LocalPush &operator=(const LocalPush &) = delete;
    ~LocalPush();

    // Listens on an ephemeral port of 127.0.0.1, over TLS with `identity` when there is one;
    // answers false when it cannot (or when the identity does not parse).
    bool start(const std::optional<ServerIdentity> &identity = std::nullopt);
    // Closes every connection and ends the thread. Safe to call twice.
    void stop();
    int port() const;
    // "wss://127.0.0.1:<port>/push" ("ws://" without TLS).
    QString url() const;

    // Notes that the token (hexadecimal, any letter case) belongs to `account`. Tokens this
    // endpoint never issued are ignored.
    void bindToken(const QString &token, const QString &account);
    // The account a token belongs to, or an empty text.
    QString accountOfToken(const QString &token) const;

    // Sends `payload` ({"type": "payload", "payload": payload}) to every connected device bound
    // to `account`; answers how many devices it was queued for.
    int pushToAccount(const QString &account, const QJsonObject &payload);
    // Sends `payload` to the one device that holds `token`; answers false when that device is not
    // connected.
    bool pushToToken(const QString &token, const QJsonObject &payload);

    // The payload announcing a new message: {"aps": {"alert": {"loc-key": "new_message",
    // "loc-args": [sender]}}, "svr_msg_id": "<id>"}.
    static QJsonObject newMessagePayload(const QString &sender, qint64 serverMessageId);

private:
    // Runs on the endpoint's thread.
    void onNewConnection();
    void onMessage(QWebSocket *socket, const QString &message);
    void onClosed(QWebSocket *socket);
    // Queues the send of `payload` to the device of `token` on the endpoint's thread.
    void queueSend(const QString &token, const QJsonObject &payload);

    QThread m_thread;
    // Lives on m_thread; made and destroyed there.
    QWebSocketServer *m_server = nullptr;
    QObject *m_context = nullptr;

    mutable std::mutex m_mutex;
    bool m_running = false;
    bool m_secure = false;
    int m_port = 0;
    QSet<QString> m_issuedTokens;
    // Device id -> token, token -> account, and the tokens with a connection now.
    QHash<QString, QString> m_tokenOfDevice;
    QHash<QString, QString> m_accountOfToken;
    QSet<QString> m_connectedTokens;
    // Endpoint thread only: the connection of each registered token.
    QHash<QString, QWebSocket *> m_socketOfToken;
};
