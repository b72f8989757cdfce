/*
 * Holds the signed-in state and moves it between three sources: a login token exchanged at the
 * proxy, a session kept on disk, and logout. beginSessionWithLoginToken posts the token, and a
 * usable answer reaches connected, which stores the session and announces it. resume takes the
 * same route from the file without writing it again. Delegates hear of a login on a later turn of
 * the event loop, but of a failed login or a logout during the call itself. The storage path is
 * shared by all sessions.
 */
#include "SocialNetworkSession.h"

#include "SecretFile.h"
#include "SocialNetworkSessionDelegate.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/URLRequest.h"

#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// An empty path means that no override is set, so storagePath falls back to the data directory.
QString &storagePathOverride()
{
    static QString path;
    return path;
}

// The user id as the proxy writes it: a number or a decimal text.
qint64 uidOfJson(const QJsonValue &value)
{
    // A number passes through a double and is exact up to 2^53. Text such as "1234" is parsed
    // directly, while "12a" or a missing value gives 0, which requestDidFinishLoad treats as no
    // user.
    if (value.isDouble())
        return qint64(value.toDouble());
    bool ok = false;
    const qint64 uid = value.toString().toLongLong(&ok);
    return ok ? uid : 0;
}

} // namespace

SocialNetworkSession::SocialNetworkSession(const QString &apiKey, const QString &proxyUrl,
                                           const QString &endpointUrl,
                                           SocialNetworkSessionDelegate *delegate)
    : m_apiKey(apiKey), m_proxyUrl(proxyUrl), m_endpointUrl(endpointUrl)
{
    addDelegate(delegate);
}

SocialNetworkSession::~SocialNetworkSession() = default;

bool SocialNetworkSession::isAcceptableUrl(const QString &url)
{
    // Strict mode rejects malformed addresses instead of repairing them. The scheme is compared in
    // the lower case QUrl gives it, so "HTTPS" passes as well.
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") &&
           !parsed.host().isEmpty();
}

QString SocialNetworkSession::storagePath()
{
    if (!storagePathOverride().isEmpty())
        return storagePathOverride();
    return QDir(Bundle::dataDirectory()).filePath(QStringLiteral("social-session.json"));
}

void SocialNetworkSession::setStoragePath(const QString &path)
{
    storagePathOverride() = path;
}

void SocialNetworkSession::forgetKeptSession()
{
    SecretFile::remove(storagePath());
}

void SocialNetworkSession::addDelegate(SocialNetworkSessionDelegate *delegate)
{
    // A null or repeated delegate is ignored, so each is told once per event.
    if (delegate && !m_delegates.contains(delegate))
        m_delegates.append(delegate);
}

void SocialNetworkSession::removeDelegate(SocialNetworkSessionDelegate *delegate)
{
    m_delegates.removeAll(delegate);
}

bool SocialNetworkSession::resume()
{
    const QJsonObject kept =
        QJsonDocument::fromJson(SecretFile::read(storagePath()).toUtf8()).object();
    const QString key = kept.value(QStringLiteral("session_key")).toString();
    // A session kept under another api_key is not taken over. Text that is not a JSON object reads
    // as an empty one and ends here too, without a key.
    if (key.isEmpty() || kept.value(QStringLiteral("api_key")).toString() != m_apiKey)
        return false;
    // The session came from the file, so it is not written back. The session fields are set when
    // this returns, while the delegates hear of it later.
    connected(key, kept.value(QStringLiteral("secret")).toString(),
              uidOfJson(kept.value(QStringLiteral("uid"))), false);
    return true;
}

void SocialNetworkSession::logout()
{
    m_exchange.reset();
    // Done before the connection test, so a kept session that was never resumed is removed as
    // well, and so is a sign-in still waiting for the proxy.
    SecretFile::remove(storagePath());
    if (!isConnected())
        return;
    const qint64 uid = m_uid;
    // The round runs over a copy because a delegate may add or remove delegates from its callback;
    // the membership test skips one removed meanwhile. The key and uid are still set here, so a
    // delegate can use them one last time.
    for (SocialNetworkSessionDelegate *delegate : QList(m_delegates))
        if (m_delegates.contains(delegate))
            delegate->sessionWillLogout(this, uid);
    m_sessionKey.clear();
    m_sessionSecret.clear();
    m_uid = 0;
    // By now the state is cleared, so delegates in this second round see a session that is logged
    // out.
    for (SocialNetworkSessionDelegate *delegate : QList(m_delegates))
        if (m_delegates.contains(delegate))
            delegate->sessionDidLogout(this);
}

bool SocialNetworkSession::isLoggingIn() const
{
    return m_exchange && m_exchange->isLoading();
}

void SocialNetworkSession::beginSessionWithLoginToken(const QString &token)
{
    // Tested before the token is put into a request, so it is not sent to a proxy address that
    // fails the check.
    if (!isAcceptableUrl(m_proxyUrl)) {
        qWarning() << "SocialNetworkSession: refused a session proxy that is not https";
        notifyDidNotLogin(false);
        return;
    }
    // Assigning a new request destroys an earlier exchange, so one token exchange is held at a
    // time.
    m_exchange = std::make_unique<URLRequest>(m_proxyUrl, static_cast<URLRequestDelegate *>(this));
    m_exchange->setHttpMethod(QStringLiteral("POST"));
    m_exchange->parameters().insert(QStringLiteral("api_key"), m_apiKey);
    m_exchange->parameters().insert(QStringLiteral("auth_token"), token);
    m_exchange->send();
}

void SocialNetworkSession::loginEnded(bool cancelled)
{
    notifyDidNotLogin(cancelled);
}

void SocialNetworkSession::requestDidFinishLoad(URLRequest *request)
{
    const QJsonObject reply = QJsonDocument::fromJson(request->responseData()).object();
    const QString key = reply.value(QStringLiteral("session_key")).toString();
    const QString secret = reply.value(QStringLiteral("secret")).toString();
    const qint64 uid = uidOfJson(reply.value(QStringLiteral("uid")));
    // The request is still inside this callback, so its destruction waits for the next turn.
    QTimer::singleShot(0, this, [this] { m_exchange.reset(); });
    // Both a key and a non-zero uid are required; a missing secret is tolerated and kept as empty
    // text.
    if (key.isEmpty() || uid == 0) {
        qWarning() << "SocialNetworkSession: the session proxy gave no session";
        notifyDidNotLogin(false);
        return;
    }
    connected(key, secret, uid, true);
}

void SocialNetworkSession::didFailLoadWithError(URLRequest *, const NetworkError &error)
{
    qWarning() << "SocialNetworkSession: the session proxy failed:" << error.code;
    QTimer::singleShot(0, this, [this] { m_exchange.reset(); });
    notifyDidNotLogin(false);
}

void SocialNetworkSession::requestDidCancelLoad(URLRequest *)
{
    notifyDidNotLogin(true);
}

void SocialNetworkSession::connected(const QString &key, const QString &secret, qint64 uid,
                                     bool keep)
{
    m_sessionKey = key;
    m_sessionSecret = secret;
    m_uid = uid;
    if (keep) {
        const QJsonObject kept{{QStringLiteral("api_key"), m_apiKey},
                               {QStringLiteral("session_key"), key},
                               {QStringLiteral("secret"), secret},
                               {QStringLiteral("uid"), QString::number(uid)}};
        // A failed write costs the session its place on disk, but it stays usable for this run.
        if (!SecretFile::write(storagePath(), QString::fromUtf8(QJsonDocument(kept).toJson(
                                                  QJsonDocument::Compact))))
            qWarning() << "SocialNetworkSession: the session could not be kept";
    }
    // Told on the next turn, as the callers of resume() expect.
    QTimer::singleShot(0, this, [this, self = QPointer(this)] {
        // A logout between connecting and this turn leaves nothing to announce, so the delegates
        // are not told of a login that has already ended.
        if (!self || !isConnected())
            return;
        for (SocialNetworkSessionDelegate *delegate : QList(m_delegates))
            if (m_delegates.contains(delegate))
                delegate->sessionDidLogin(this, m_uid);
    });
}

void SocialNetworkSession::notifyDidNotLogin(bool cancelled)
{
    // Uses the same copy and membership test as logout. The flag is true for a Cancel in the login
    // dialog or a cancelled exchange, and false when the proxy was refused, failed or gave no
    // session.
    for (SocialNetworkSessionDelegate *delegate : QList(m_delegates))
        if (m_delegates.contains(delegate))
            delegate->sessionDidNotLogin(this, cancelled);
}
