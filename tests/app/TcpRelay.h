#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A TCP relay on 127.0.0.1 in front of another local port: it passes bytes both ways unchanged
// (TLS included), so that a test can cut every connection through it and refuse new ones for a
// while, as a network outage would, without touching either end.
//
// Threading: the thread that made it, with its event loop running.
class TcpRelay
{
public:
    explicit TcpRelay(quint16 targetPort) : m_targetPort(targetPort)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { acceptPending(); });
    }
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;
    ~TcpRelay() { cut(); }

    // Listens on an ephemeral port the first time, on the same port afterwards.
    bool listen()
    {
        const bool listening = m_server.listen(QHostAddress::LocalHost, m_port);
        if (listening)
            m_port = m_server.serverPort();
        return listening;
    }
    quint16 port() const { return m_port; }
    int connectionsMade() const { return m_connectionsMade; }

    // Stops listening and aborts every relayed connection on both sides.
    void cut()
    {
        m_server.close();
        const QList<Pair> pairs = std::move(m_pairs);
        m_pairs.clear();
        for (const Pair &pair : pairs) {
            for (const QPointer<QTcpSocket> &socket : {pair.client, pair.target}) {
                if (socket) {
                    socket->disconnect();
                    socket->abort();
                    delete socket.data();
                }
            }
        }
    }

private:
    struct Pair
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> target;
    };

    void acceptPending()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            client->setParent(nullptr);
            auto *target = new QTcpSocket;
            ++m_connectionsMade;
            m_pairs.append(Pair{client, target});
            const auto pipe = [](QTcpSocket *from, QTcpSocket *to) {
                QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] {
                    if (to->state() == QAbstractSocket::ConnectedState)
                        to->write(from->readAll());
                });
                QObject::connect(from, &QTcpSocket::disconnected, to,
                                 [to] { to->disconnectFromHost(); });
            };
            pipe(client, target);
            pipe(target, client);
            // What the client sent before the target answered goes once the target is there.
            QObject::connect(target, &QTcpSocket::connected, client,
                             [client, target] { target->write(client->readAll()); });
            target->connectToHost(QHostAddress::LocalHost, m_targetPort);
        }
    }

    quint16 m_targetPort;
    quint16 m_port = 0;
    int m_connectionsMade = 0;
    QTcpServer m_server;
    QList<Pair> m_pairs;
};
