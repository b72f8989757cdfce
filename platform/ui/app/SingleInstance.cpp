#include "SingleInstance.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

constexpr int kConnectWaitMs = 1000;
constexpr int kWriteWaitMs = 3000;

// A link as the running instance takes it: whole, valid UTF-8, no control characters (C0, DEL
// or C1).
std::optional<QString> decodeLink(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > SingleInstance::kMaximumLinkBytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    const bool control = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
    });
    if (control)
        return std::nullopt;
    return text;
}

// Whether `path` is a folder (not a link to one) that this user owns and alone may enter.
bool isPrivateLinkFolder(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

// "kolvo-<uid>" in the temporary folder, made with mode 0700 when missing; empty when it exists
// and is not the user's private folder (someone else made it, or made it open to others).
QString privateTemporaryLinkFolder()
{
    const QString path =
        QDir(QDir::tempPath()).filePath(QStringLiteral("kolvo-%1").arg(::geteuid()));
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) == 0) {
        // The umask may have taken bits from the new folder; it is ours to set.
        ::chmod(encoded.constData(), 0700);
    } else if (errno != EEXIST) {
        return {};
    }
    return isPrivateLinkFolder(path) ? path : QString();
}

} // namespace

QString SingleInstance::defaultServerName()
{
    // Only a folder the user alone may enter: in a shared one, anyone could listen on the name
    // first and receive the links of later starts.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !isPrivateLinkFolder(folder))
        folder = privateTemporaryLinkFolder();
    if (folder.isEmpty()) {
        qWarning() << "SingleInstance: no private folder for the link socket";
        return {};
    }
    return QDir(folder).filePath(QStringLiteral("kolvo-links"));
}

SingleInstance::SingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent), m_serverName(serverName)
{}

SingleInstance::~SingleInstance()
{
    // Closing removes the socket file, so the next start listens at once.
    if (m_server)
        m_server->close();
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

SingleInstance::Role SingleInstance::start(const QString &link)
{
    if (isListening())
        return Role::Running;
    if (m_serverName.isEmpty()) {
        qWarning() << "SingleInstance: running without the link hand-over";
        return Role::Alone;
    }
    if (handOver(link))
        return Role::HandedOver;
    if (listen())
        return Role::Running;
    if (m_server && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // Someone may have started listening since the first attempt; only a socket that still
        // answers nobody is stale.
        if (handOver(link))
            return Role::HandedOver;
        qInfo() << "SingleInstance: taking over a stale socket";
        QLocalServer::removeServer(m_serverName);
        if (listen())
            return Role::Running;
    }
    qWarning().noquote() << "SingleInstance: cannot listen for links:"
                         << (m_server ? m_server->errorString() : QString());
    return Role::Alone;
}

bool SingleInstance::handOver(const QString &link)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(kConnectWaitMs))
        return false;
    const QByteArray bytes = link.toUtf8();
    if (bytes.size() > kMaximumLinkBytes) {
        // The running instance would drop it anyway.
        qWarning() << "SingleInstance: link of" << bytes.size() << "bytes not handed over";
    } else if (!bytes.isEmpty()) {
        socket.write(bytes);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kWriteWaitMs)) {
        }
        if (socket.bytesToWrite() > 0)
            qWarning() << "SingleInstance: the running instance did not take the link";
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteWaitMs);
    return true;
}

bool SingleInstance::listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    }
    return m_server->listen(m_serverName);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_incoming.insert(socket, Incoming{});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this,
                [this, socket] { finishConnection(socket); });
        // A peer that never closes its end holds nothing of ours for long.
        QTimer::singleShot(kConnectionTimeoutMs, socket, [this, socket] {
            if (m_incoming.contains(socket)) {
                qWarning() << "SingleInstance: dropped a connection that did not close";
                m_incoming[socket].dropped = true;
                socket->abort();
            }
        });
        readFrom(socket);
        if (socket->state() == QLocalSocket::UnconnectedState)
            finishConnection(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    auto it = m_incoming.find(socket);
    if (it == m_incoming.end())
        return;
    const QByteArray bytes = socket->readAll();
    if (it->dropped)
        return;
    it->data += bytes;
    if (it->data.size() > kMaximumLinkBytes) {
        qWarning() << "SingleInstance: dropped a link over" << kMaximumLinkBytes << "bytes";
        it->dropped = true;
        it->data.clear();
        socket->abort();
    }
}

void SingleInstance::finishConnection(QLocalSocket *socket)
{
    auto it = m_incoming.find(socket);
    if (it == m_incoming.end())
        return;
    if (!it->dropped && socket->bytesAvailable() > 0)
        readFrom(socket);
    it = m_incoming.find(socket);
    const Incoming incoming = it == m_incoming.end() ? Incoming{} : *it;
    m_incoming.remove(socket);
    socket->deleteLater();
    if (incoming.dropped)
        return;
    if (incoming.data.isEmpty()) {
        Q_EMIT activationRequested();
        return;
    }
    const std::optional<QString> link = decodeLink(incoming.data);
    if (!link) {
        qWarning() << "SingleInstance: dropped a link that is not valid UTF-8 text";
        return;
    }
    Q_EMIT activationRequested();
    Q_EMIT linkReceived(*link);
}
