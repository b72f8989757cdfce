#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running application per user, and the hand-over of links to it.
//
// The desktop starts the program with a link of the application's URL scheme. The first start
// listens on a local socket named per user; a later start with a link connects to it, writes the
// link (its UTF-8 bytes, then closes the connection) and exits. The running instance emits
// activationRequested() for every later start, with a link or without one (the person started
// the program again and expects to see it), then linkReceived() with the link handed to it.
//
// A socket file left behind by an instance that crashed answers no connection: it is removed and
// taken over. The socket is reachable by its user only. Links longer than kMaximumLinkBytes, not
// valid UTF-8, holding control characters (C0, DEL and C1) or empty are dropped (logged without
// their text), as is a connection that does not close within kConnectionTimeoutMs.
//
// Threading: an object belongs to the thread that creates it (the main thread in the program);
// its signals are emitted there. start() blocks for at most a few seconds while it hands a link
// over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        // This start listens: it is the running instance.
        Running,
        // Another instance runs and has been handed the link: this start exits.
        HandedOver,
        // Neither: no other instance answered and the socket could not be listened on, or there
        // is no private folder for it. The program runs, but later starts cannot hand their
        // links to it.
        Alone,
    };

    static constexpr qsizetype kMaximumLinkBytes = 4096;
    static constexpr int kConnectionTimeoutMs = 5000;

    // "kolvo-links" in a folder that only the user can enter: the runtime folder, or else
    // "kolvo-<uid>" in the temporary folder, which the user owns with mode 0700 (made so when
    // missing). Empty when neither is the user's private folder (XDG_RUNTIME_DIR unset, the
    // runtime folder and "kolvo-<uid>" made by someone else or open to others); start() then
    // answers Alone at once.
    static QString defaultServerName();

    explicit SingleInstance(const QString &serverName = defaultServerName(),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands `link` (possibly empty) to a running instance, or becomes the running instance. A
    // running instance's own link is not emitted: the caller that started it handles it.
    Role start(const QString &link = QString());

    QString serverName() const { return m_serverName; }
    bool isListening() const;

Q_SIGNALS:
    void activationRequested();
    void linkReceived(const QString &link);

private:
    // Connects to a running instance and writes the link; false when none answers.
    bool handOver(const QString &link);
    bool listen();
    void acceptConnections();
    void readFrom(QLocalSocket *socket);
    void finishConnection(QLocalSocket *socket);

    struct Incoming
    {
        QByteArray data;
        bool dropped = false;
    };

    const QString m_serverName;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, Incoming> m_incoming;
};
