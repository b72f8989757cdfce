/*
 * Carries one method call from parameters to a single report. call checks the session and address,
 * posts through a URLRequest and returns; the answer comes back through the three load callbacks,
 * or through fail for a call refused at the start. Whichever comes first sets m_done, tells the
 * delegate if there still is one, and schedules deletion through finish. One object therefore
 * serves one call, and its pointer must not be kept after the report.
 */
#include "SocialNetworkRequest.h"

#include "SocialNetworkRequestDelegate.h"
#include "SocialNetworkSession.h"
#include "platform/net/URLRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

SocialNetworkRequest *
SocialNetworkRequest::requestWithSession(SocialNetworkSession *session,
                                         SocialNetworkRequestDelegate *delegate)
{
    return new SocialNetworkRequest(session, delegate);
}

SocialNetworkRequest::SocialNetworkRequest(SocialNetworkSession *session,
                                           SocialNetworkRequestDelegate *delegate)
    : m_session(session), m_delegate(delegate)
{}

// Defined here because destroying m_request needs the complete URLRequest type, which the header
// only declares.
SocialNetworkRequest::~SocialNetworkRequest() = default;

void SocialNetworkRequest::call(const QString &method, const QVariantMap &parameters)
{
    m_method = method;
    m_parameters = parameters;
    // The name becomes part of the address, so characters such as "/" or "?" are refused:
    // "users.hasAppPermission" passes and "users/get" does not.
    static const QRegularExpression methodName(QStringLiteral("^[A-Za-z0-9_.]{1,64}$"));
    if (!m_session || !m_session->isConnected()) {
        // Failing on the next turn lets the caller finish setting up, for example storing the tag,
        // before the delegate hears anything. The timer lapses if the request is destroyed first.
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("Not signed in")); });
        return;
    }
    if (!SocialNetworkSession::isAcceptableUrl(m_session->endpointUrl()) ||
        !methodName.match(method).hasMatch()) {
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("Unsupported request")); });
        return;
    }
    QString url = m_session->endpointUrl();
    if (!url.endsWith(u'/'))
        url += u'/';
    m_request = std::make_unique<URLRequest>(url + QStringLiteral("method/") + method,
                                             static_cast<URLRequestDelegate *>(this));
    m_request->setHttpMethod(QStringLiteral("POST"));
    QVariantMap fields = parameters;
    // The session's own keys go in last and replace parameters of the same name.
    fields.insert(QStringLiteral("api_key"), m_session->apiKey());
    fields.insert(QStringLiteral("session_key"), m_session->sessionKey());
    m_request->parameters() = fields;
    m_request->send();
}

void SocialNetworkRequest::cancel()
{
    if (m_done)
        return;
    // For a load in flight the report is left to requestDidCancelLoad. The code below covers a
    // request not loading, such as one whose queued failure is still waiting; that failure then
    // finds m_done set and stays silent.
    if (m_request && m_request->isLoading()) {
        m_request->cancel();
        return;
    }
    m_done = true;
    if (m_delegate)
        m_delegate->requestWasCancelled(this);
    finish();
}

QVariant SocialNetworkRequest::resultOfReply(const QByteArray &body, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const QJsonObject reply = document.object();
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("The social network's answer could not be read");
        return {};
    }
    // An error takes precedence over a result in the same reply.
    if (reply.contains(QStringLiteral("error_code"))) {
        const QString message = reply.value(QStringLiteral("error_msg")).toString();
        *error =
            message.isEmpty() ? QStringLiteral("The social network refused the request") : message;
        return {};
    }
    const QJsonValue result = reply.value(QStringLiteral("result"));
    // A fraction is cut toward zero, so 3.7 becomes 3. Whole numbers are exact up to 2^53, the
    // limit of a double.
    if (result.isDouble())
        return QVariant(qint64(result.toDouble()));
    // Entries that are not objects are skipped: [{"uid":1},7] yields one record. An empty array
    // yields an empty but valid list, which counts as a success.
    if (result.isArray()) {
        QVariantList records;
        for (const QJsonValue &record : result.toArray())
            if (record.isObject())
                records.append(record.toObject().toVariantMap());
        return records;
    }
    *error = QStringLiteral("The social network's answer could not be read");
    return {};
}

void SocialNetworkRequest::requestDidFinishLoad(URLRequest *request)
{
    if (m_done)
        return;
    QString error;
    const QVariant result = resultOfReply(request->responseData(), &error);
    // An invalid value is the failure signal, so a result of 0 or an empty list still reaches
    // requestDidLoad.
    if (!result.isValid()) {
        fail(error);
        return;
    }
    m_done = true;
    if (m_delegate)
        m_delegate->requestDidLoad(this, result);
    finish();
}

void SocialNetworkRequest::didFailLoadWithError(URLRequest *, const NetworkError &error)
{
    fail(error.localizedDescription.isEmpty() ? QStringLiteral("The social network is unreachable")
                                              : error.localizedDescription);
}

void SocialNetworkRequest::requestDidCancelLoad(URLRequest *)
{
    if (m_done)
        return;
    m_done = true;
    if (m_delegate)
        m_delegate->requestWasCancelled(this);
    finish();
}

void SocialNetworkRequest::fail(const QString &error)
{
    if (m_done)
        return;
    m_done = true;
    if (m_delegate)
        m_delegate->requestDidFail(this, error);
    finish();
}

void SocialNetworkRequest::finish()
{
    // The callers are often inside a callback of m_request, which this object owns, so immediate
    // deletion would destroy the request during its own call.
    deleteLater();
}

QString SocialNetworkRequest::friendsWithPresenceQuery(const QString &uid)
{
    // The inner select finds the friends' ids and the outer one reads their records; for user 42
    // the inner condition reads uid1 = 42.
    return QStringLiteral("SELECT uid, name, online_presence FROM user WHERE uid IN "
                          "(SELECT uid2 FROM friend WHERE uid1 = %1)")
        .arg(uid);
}
