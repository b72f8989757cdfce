/*
 * Signs a person in to Facebook and then has the application's server connect with the resulting
 * session key. login() makes a session and shows its dialog; sessionDidLogin() asks whether the
 * needed permission is there, requestDidLoad() or a granted permission dialog leads to
 * connectThroughTeravox(), and requestDidFinishLoad() sets readiness from the reply. Becoming
 * ready then starts a lookup of the person's name. These steps share the session, the key stored
 * in Settings and the connecting and ready flags; callbacks that end an attempt clear the
 * connecting flag.
 */
#include "FacebookChatService.h"

#include "Classes/engine/ChatServiceManager.h"
#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/errors/KolvoError.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/Reachability.h"
#include "platform/services/SocialNetworkLoginDialog.h"
#include "platform/services/SocialNetworkPermissionDialog.h"
#include "platform/services/SocialNetworkRequest.h"
#include "platform/services/SocialNetworkSession.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"
#include "platform/ui/tables/TableActivityItem.h"
#include "platform/ui/tables/TableButtonItem.h"

#include <QDebug>
#include <QUrl>

const QString FacebookChatService::kArchiveClassName = QStringLiteral("FacebookChatService");
const QString FacebookChatService::kServiceName = QStringLiteral("Facebook");
// The check in sessionDidLogin() and the permission dialog must name the same permission, or a
// grant would not satisfy the next check.
const QString FacebookChatService::kPermission = QStringLiteral("xmpp_login");
const QString FacebookChatService::kGetUsernameTag = QStringLiteral("get_username");
const QString FacebookChatService::kGetFriendsTag = QStringLiteral("get_friends");
const QString FacebookChatService::kHasPermissionTag = QStringLiteral("has_permission");

namespace {

// Used both to send the request and to know its reply in requestDidFinishLoad().
const QString kSocialConnectMethod = QStringLiteral("connect_to_service");

} // namespace

FacebookChatService::FacebookChatService(const QVariantMap &serviceObject)
    : ChatService(serviceObject)
{
    const QString apiKey = serviceObject.value(QStringLiteral("service_key")).toString();
    // The key goes to Settings, where getSession() reads it; an entry without one keeps the key
    // already stored.
    if (!apiKey.isEmpty())
        Settings::sharedInstance().setFacebookApiKey(apiKey);
}

FacebookChatService::~FacebookChatService()
{
    releaseFacebookSession();
    for (const auto &request : m_socialRequests)
        if (request)
            request->clearDelegate();
    for (const auto &dialog : m_dialogs)
        if (dialog) {
            // The delegate is cleared before the cancel: pressCancel() with it still set could
            // call back into an object that is being destroyed.
            dialog->clearDelegate();
            dialog->pressCancel();
        }
}

// Creation and sign-in

void FacebookChatService::add()
{
    // The base add runs whatever login() came to; a successful sign-in is reported through the
    // session's delegate calls.
    login();
    ChatService::add();
}

void FacebookChatService::login()
{
    setIsConnecting(true);
    // Each sign-in starts from a new session, so its delegate calls can be told from those of the
    // one it replaces.
    getSession();
    if (!SocialNetworkSession::isAcceptableUrl(m_session->proxyUrl())) {
        qWarning() << "FacebookChatService: the session proxy is not an https address";
        setIsConnecting(false);
        showFailure(Localizer::localizedString(QStringLiteral("Facebook sign-in failed")));
        return;
    }
    showDialog(new SocialNetworkLoginDialog(m_session.get()));
}

QString FacebookChatService::sessionProxyUrl()
{
    const Settings &settings = Settings::sharedInstance();
    const QString proxy = settings.facebookProxyUrl();
    // Encoding turns the plus of +155 into %2B, since a bare plus in a query is often read as a
    // space. The parameter follows "?" or, when the address already has a query, "&".
    const QByteArray number = QUrl::toPercentEncoding(settings.teravoxPhoneNumber());
    return proxy + (proxy.contains(u'?') ? u'&' : u'?') + QStringLiteral("mobileNumber=") +
           QString::fromLatin1(number);
}

void FacebookChatService::getSession()
{
    releaseFacebookSession();
    m_session = std::make_unique<SocialNetworkSession>(
        Settings::sharedInstance().facebookApiKey(), sessionProxyUrl(),
        Settings::sharedInstance().socialNetworkUrl(), this);
}

void FacebookChatService::releaseFacebookSession()
{
    if (!m_session)
        return;
    // The delegate goes first, so that nothing the session does while it is destroyed reaches this
    // object.
    m_session->removeDelegate(this);
    m_session.reset();
}

void FacebookChatService::logout()
{
    // Without a session the flags stay as they are, which is why disconnect() sets them itself.
    if (!m_session)
        return;
    m_session->logout();
    setIsReady(false);
    setIsConnecting(false);
}

void FacebookChatService::showDialog(SocialNetworkDialog *dialog)
{
    m_dialogs.removeAll(nullptr);
    m_dialogs.append(dialog);
    dialog->show(&Application::sharedInstance().window());
}

void FacebookChatService::showFailure(const QString &message)
{
    ErrorHandler::sharedInstance().showErrorWithNSError(0, KolvoError(0, message));
}

void FacebookChatService::sessionDidLogin(SocialNetworkSession *session, qint64)
{
    // Only the current session may move the state on; one that getSession() has replaced is
    // ignored.
    if (session != m_session.get())
        return;
    startRequest(kHasPermissionTag, QStringLiteral("users.hasAppPermission"),
                 {{QStringLiteral("ext_perm"), kPermission}});
}

void FacebookChatService::sessionDidNotLogin(SocialNetworkSession *session, bool cancelled)
{
    if (session != m_session.get())
        return;
    setIsConnecting(false);
    if (!cancelled)
        showFailure(Localizer::localizedString(QStringLiteral("Facebook sign-in failed")));
}

// Requests to the social network

SocialNetworkRequest *FacebookChatService::startRequest(const QString &tag, const QString &method,
                                                        const QVariantMap &parameters)
{
    auto *request = SocialNetworkRequest::requestWithSession(m_session.get(), this);
    request->setUserInfo(tag);
    m_socialRequests.removeAll(nullptr);
    // Listed before the call, so the request is known here even if an answer comes at once.
    m_socialRequests.append(request);
    request->call(method, parameters);
    return request;
}

void FacebookChatService::forgetRequest(SocialNetworkRequest *request)
{
    m_socialRequests.removeAll(request);
    m_socialRequests.removeAll(nullptr);
}

void FacebookChatService::requestDidLoad(SocialNetworkRequest *request, const QVariant &result)
{
    forgetRequest(request);
    const QString tag = request->userInfo().toString();
    if (tag == kHasPermissionTag) {
        // The answer is read as a number: 1 goes on to connect, while 0, or a text that is no
        // number and so reads as 0, asks for the permission.
        if (result.toLongLong() != 0) {
            if (m_session)
                Settings::sharedInstance().setFacebookSessionKey(m_session->sessionKey());
            connectThroughTeravox();
        } else if (m_session) {
            auto *dialog = new SocialNetworkPermissionDialog(m_session.get(), kPermission);
            dialog->setDelegate(this);
            showDialog(dialog);
        }
    } else if (tag == kGetUsernameTag) {
        // The query gives a list of records, of which the first holds the name; an empty list or
        // name keeps the name known so far.
        const QVariantList records = result.toList();
        const QString name = records.isEmpty()
                                 ? QString()
                                 : records.first().toMap().value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            return;
        setFbUsername(name);
        Settings::sharedInstance().setFacebookUsername(name);
        emitSettingsChanged();
    }
    // Results tagged "get_friends" are not used.
}

void FacebookChatService::requestDidFail(SocialNetworkRequest *request, const QString &error)
{
    forgetRequest(request);
    setIsConnecting(false);
    // Takes away the stored key that addServiceSpecificApiRequestParameters() falls back on, so
    // the next connect needs the key of a live session.
    Settings::sharedInstance().setFacebookSessionKey(QString());
    showFailure(error);
}

void FacebookChatService::requestWasCancelled(SocialNetworkRequest *request)
{
    forgetRequest(request);
    setIsConnecting(false);
}

void FacebookChatService::dialogDidSucceed(SocialNetworkDialog *)
{
    // Kept as after a granted check, so that a relaunch can connect with it.
    if (m_session && m_session->isConnected())
        Settings::sharedInstance().setFacebookSessionKey(m_session->sessionKey());
    connectThroughTeravox();
}

void FacebookChatService::dialogDidCancel(SocialNetworkDialog *)
{
    setIsReady(false);
    setIsConnecting(false);
}

void FacebookChatService::dialogDidFail(SocialNetworkDialog *, const QString &error)
{
    setIsReady(false);
    setIsConnecting(false);
    showFailure(error);
}

void FacebookChatService::getFacebookUsername()
{
    // Readiness can also come from a connect with the stored key and no live session; then nothing
    // is asked and settingsSectionTitle() uses the stored name.
    if (!m_session || !m_session->isConnected())
        return;
    startRequest(kGetUsernameTag, QStringLiteral("facebook.fql.query"),
                 {{QStringLiteral("query"),
                   QStringLiteral("select name,online_presence from user where uid == %1")
                       .arg(m_session->uid())}});
}

void FacebookChatService::getFriends()
{
    if (!m_session || !m_session->isConnected())
        return;
    startRequest(kGetFriendsTag, QStringLiteral("facebook.fql.query"),
                 {{QStringLiteral("query"), SocialNetworkRequest::friendsWithPresenceQuery(
                                                QString::number(m_session->uid()))}});
}

// The service's server

bool FacebookChatService::addServiceSpecificApiRequestParameters(ApiRequest *request)
{
    const Settings &settings = Settings::sharedInstance();
    const bool hasPushToken = !settings.encodedPushNotificationToken().isEmpty();
    // A live session's key wins over the stored one. With a push token, no session and a stored
    // key "k", session_key is "k" and the result is true; without a push token session_key is left
    // out, the result is false and connectThroughTeravox() drops the request.
    QString key = m_session ? m_session->sessionKey() : QString();
    if (key.isEmpty())
        key = settings.facebookSessionKey();
    if (hasPushToken && !key.isEmpty())
        request->parameters().insert(QStringLiteral("session_key"), key);
    if (m_session && !m_session->sessionSecret().isEmpty())
        request->parameters().insert(QStringLiteral("session_secret"), m_session->sessionSecret());
    return hasPushToken && !key.isEmpty();
}

void FacebookChatService::connectThroughTeravox()
{
    auto request = makeRequest(kSocialConnectMethod);
    if (addServiceSpecificApiRequestParameters(request.get())) {
        sendRequest(std::move(request));
        return;
    }
    // Nothing to connect with: the service must not stay "Connecting..." for ever.
    qWarning() << "FacebookChatService: no session key or push token to connect with";
    setIsConnecting(false);
}

void FacebookChatService::requestDidFinishLoad(URLRequest *request)
{
    auto *apiRequest = static_cast<ApiRequest *>(request);
    if (apiRequest->methodName() == kSocialConnectMethod) {
        const XMLResponse *reply = apiRequest->xmlResponse();
        const QVariantMap root = reply ? reply->rootObject() : QVariantMap();
        // Case is ignored, so "CONNECTED" counts; without a reply the root is empty and the
        // service ends up not ready.
        const bool connected =
            AppXMLResponse::textForKey(root, QStringLiteral("status")).toLower() ==
            QStringLiteral("connected");
        setIsConnecting(false);
        setIsReady(connected);
        const QString key = AppXMLResponse::textForKey(root, QStringLiteral("session_key"));
        if (!key.isEmpty()) {
            Settings::sharedInstance().setFacebookSessionKey(key);
        } else if (!m_session && !m_retriedConnect) {
            // One more try, with a session made for it, when a reply brings no key and there was
            // no session. The flag is set before sending, so a second reply without a key cannot
            // start a third request.
            m_retriedConnect = true;
            getSession();
            connectThroughTeravox();
        }
    }
    ChatService::requestDidFinishLoad(request);
}

void FacebookChatService::didFailLoadWithError(URLRequest *request, const NetworkError &error)
{
    setIsConnecting(false);
    ChatService::didFailLoadWithError(request, error);
}

// Actions

void FacebookChatService::connect()
{
    setIsConnecting(true);
    login();
}

void FacebookChatService::reconnect()
{
    // A call during a running attempt, or for a disabled service, changes nothing.
    if (isConnecting() || isDisabled())
        return;
    setIsConnecting(true);
    setIsReady(false);
    // When the old session resumes, the connecting flag stays set and the stored key is not tried.
    if (m_session && m_session->resume())
        return;
    const Settings &settings = Settings::sharedInstance();
    if (!settings.encodedPushNotificationToken().isEmpty() &&
        !settings.teravoxAuthToken().isEmpty()) {
        connectThroughTeravox();
        setIsConnecting(false);
        setIsReady(false);
    } else {
        setIsConnecting(false);
    }
}

void FacebookChatService::disconnect()
{
    logout();
    setIsConnecting(false);
    setIsReady(false);
    ChatService::disconnect();
}

void FacebookChatService::remove()
{
    // logout() needs the session, so it must come before the release.
    logout();
    releaseFacebookSession();
    ChatService::remove();
    // The key is a credential: it does not outlive the service, nor does the kept session.
    SocialNetworkSession::forgetKeptSession();
    Settings &settings = Settings::sharedInstance();
    settings.setFacebookSessionKey(QString());
    settings.setFacebookUsername(QString());
    m_fbUsername.clear();
}

void FacebookChatService::setIsReady(bool isReady)
{
    // Setting the same value again stops here, so the name is looked up once for each change to
    // ready.
    if (this->isReady() == isReady)
        return;
    ChatService::setIsReady(isReady);
    if (isReady)
        getFacebookUsername();
}

// Settings rows

QString FacebookChatService::settingsSectionTitle() const
{
    // Ready is tested before connecting here and in settingsItems(), so title and rows agree. With
    // no name in memory and "Ann" stored the title is "Facebook (Ann)"; with neither it is
    // "Facebook (N/A)".
    if (isReady()) {
        QString name = m_fbUsername;
        if (name.isEmpty())
            name = Settings::sharedInstance().facebookUsername();
        if (name.isEmpty())
            name = QStringLiteral("N/A");
        return QStringLiteral("Facebook (%1)").arg(name);
    }
    if (isConnecting())
        return QStringLiteral("Facebook");
    return Localizer::localizedString(QStringLiteral("Facebook Not Ready"));
}

QList<std::shared_ptr<TableItem>> FacebookChatService::settingsItems() const
{
    const int id = serviceId();
    // Rows carry the service's id in a URL rather than a pointer to it, so they hold no reference
    // to the service.
    const auto button = [id](const QString &text, const QString &action) {
        return std::static_pointer_cast<TableItem>(
            TableButtonItem::itemWithText(text, actionUrl(id, action)));
    };
    QList<std::shared_ptr<TableItem>> rows;
    if (isReady()) {
        rows.append(
            button(Localizer::localizedString(QStringLiteral("Disconnect")), kDisconnectAction));
        rows.append(button(Localizer::localizedString(QStringLiteral("Remove")), kRemoveAction));
    } else if (isConnecting()) {
        rows.append(TableActivityItem::itemWithText(
            Localizer::localizedString(QStringLiteral("Connecting..."))));
    } else {
        // Reachability is read when the rows are built: offline, only Remove is offered until they
        // are built again.
        if (Reachability::networkStatus() != Reachability::NotReachable)
            rows.append(
                button(Localizer::localizedString(QStringLiteral("Connect")), kConnectAction));
        rows.append(button(Localizer::localizedString(QStringLiteral("Remove")), kRemoveAction));
    }
    return rows;
}
