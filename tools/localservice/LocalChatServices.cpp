/*
 * Plays the chat networks an account can link, answering their method calls in XML, and a social
 * site that answers in JSON. The two meet in the session: a login yields a token, the proxy trades
 * it for a session key, and connect_to_service accepts that key once the permission is granted.
 * Rosters come from m_rosters when one was set, otherwise from built-in lists. The setters and the
 * getters of stored state lock m_mutex; answerChatService() and answerSocial() use the same
 * members without locking, so call them with it held.
 */
#include "tools/localservice/LocalPush.h"
#include "tools/localservice/LocalService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The text is twice as long as `bytes`: 16 bytes give 32 hexadecimal digits. bounded(256) yields 0
// to 255, so each byte value can occur.
QString localRandomHex(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    for (char &byte : data)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(data.toHex());
}

QList<LocalService::ChatBuddy> localDefaultRoster(int serviceId)
{
    switch (serviceId) {
    case LocalService::kGtalkServiceId:
        return {{u"ann@gtalk.test"_s, u"Ann Lee"_s, u"available"_s},
                {u"bob@gtalk.test"_s, u"Bob Stone"_s, u"away"_s},
                {u"cat@gtalk.test"_s, u"Cat Ray"_s, u"offline"_s}};
    case LocalService::kJabberServiceId:
        return {{u"dan@jabber.test"_s, u"Dan Moss"_s, u"available"_s}};
    case LocalService::kSocialServiceId:
        return {{u"-100000222"_s, u"Sam Friend"_s, u"available"_s},
                {u"-100000333"_s, u"Kim Friend"_s, u"offline"_s}};
    default:
        return {};
    }
}

// An empty name marks an id that is not built in; add_service relies on this to decide whether to
// search the extra services.
QString localChatServiceName(int serviceId)
{
    switch (serviceId) {
    case LocalService::kGtalkServiceId:
        return u"Gtalk"_s;
    case LocalService::kJabberServiceId:
        return u"Jabber"_s;
    case LocalService::kSocialServiceId:
        return u"Facebook"_s;
    default:
        return {};
    }
}

QByteArray localJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Callers send this with HTTP status 200, so a client has to look for "error_code" in the body;
// only the unknown path at the end of answerSocial() sets 404 as well.
QByteArray localSocialError(int code, const QString &message)
{
    return localJson({{u"error_code"_s, code}, {u"error_msg"_s, message}});
}

} // namespace

void LocalService::refuseChatService(int serviceId)
{
    std::lock_guard lock(m_mutex);
    // Affects later add_service calls only; an account that already added the service keeps it.
    m_refusedChatServices.append(serviceId);
}

void LocalService::addSupportedService(const QMap<QString, QString> &attributes)
{
    std::lock_guard lock(m_mutex);
    // The "id" attribute is the one add_service compares; the attributes are otherwise just
    // repeated in the get_supported_services answer.
    m_extraServices.append(attributes);
}

void LocalService::setChatRoster(int serviceId, const QList<ChatBuddy> &roster)
{
    std::lock_guard lock(m_mutex);
    m_rosters.insert(serviceId, roster);
}

QList<LocalService::ChatBuddy> LocalService::chatRoster(int serviceId) const
{
    std::lock_guard lock(m_mutex);
    // Presence in the map decides, not content: an empty roster that was set stays empty and does
    // not fall back to the built-in one.
    return m_rosters.contains(serviceId) ? m_rosters.value(serviceId)
                                         : localDefaultRoster(serviceId);
}

void LocalService::setBuddyPresence(int serviceId, const QString &buddyId, const QString &presence)
{
    std::lock_guard lock(m_mutex);
    // Works on a copy and stores it back, so the first change turns the built-in roster into a
    // stored one. An unknown buddy id alters no entry, yet the roster is still stored and the push
    // sent.
    QList<ChatBuddy> roster =
        m_rosters.contains(serviceId) ? m_rosters.value(serviceId) : localDefaultRoster(serviceId);
    for (ChatBuddy &buddy : roster)
        if (buddy.id == buddyId)
            buddy.presence = presence;
    m_rosters.insert(serviceId, roster);
    // Only accounts that have added the service are told. The push carries just the service id, so
    // a client has to fetch the roster to see the change.
    for (auto it = m_addedServices.cbegin(); it != m_addedServices.cend(); ++it)
        if (it.value().contains(serviceId))
            m_push->pushToAccount(it.key(), {{u"roster_changed"_s, QString::number(serviceId)}});
}

QList<int> LocalService::addedChatServices(const QString &number) const
{
    std::lock_guard lock(m_mutex);
    return m_addedServices.value(number);
}

QStringList LocalService::chatServiceCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_chatServiceCalls;
}

QString LocalService::lastSocialSessionKey() const
{
    std::lock_guard lock(m_mutex);
    return m_lastSocialSessionKey;
}

QString LocalService::socialUrl() const
{
    return baseUrl() + u"/social"_s;
}

QList<LocalService::SocialPost> LocalService::socialPosts() const
{
    std::lock_guard lock(m_mutex);
    return m_socialPosts;
}

void LocalService::setSocialPermissionGranted(bool granted)
{
    std::lock_guard lock(m_mutex);
    // One flag for the whole service, not one per session; a request to /social/permission can set
    // it too.
    m_socialGranted = granted;
}

QString LocalService::lastProxyMobileNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_lastProxyMobileNumber;
}

void LocalService::setSocialMethodFailure(const QString &message)
{
    std::lock_guard lock(m_mutex);
    // An empty message ends the failure, as answerSocial() tests for emptiness.
    m_socialMethodFailure = message;
}

// Nothing means that the method is not one of these, which differs from an error document for a
// chat method that went wrong. Apart from get_supported_services, each method needs a numeric
// "service_id".
std::optional<QByteArray>
LocalService::answerChatService(const Account &account, const QString &method, const Fields &fields)
{
    static const QStringList methods{u"get_supported_services"_s,  u"add_service"_s,
                                     u"connect_to_service"_s,      u"disconnect_service"_s,
                                     u"disconnect_from_service"_s, u"remove_service"_s,
                                     u"get_service_roster"_s};
    if (!methods.contains(method))
        return std::nullopt;
    bool numeric = false;
    const int serviceId = fields.value(u"service_id"_s).toInt(&numeric);
    // Recorded before any check, so refused and faulty calls show up too. The entry is the method
    // name, followed by a space and the id when the id is a number.
    m_chatServiceCalls.append(method + (numeric ? u' ' + QString::number(serviceId) : QString()));
    // operator[] makes an empty list at the account's first call; the reference lets the branches
    // below change the stored list directly.
    QList<int> &added = m_addedServices[account.number];

    // Handled before the check for an id, since listing the services needs none.
    if (method == u"get_supported_services"_s) {
        QString inner;
        for (const int id : {kGtalkServiceId, kJabberServiceId})
            inner += u"<service id=\"%1\" name=\"%2\" authentication_mode=\"Standard\" "
                     "select_mode=\"Single\" dogear_url=\"\"/>"_s.arg(id)
                         .arg(localChatServiceName(id));
        // The social service is marked "Custom" and carries the key that answerSocial() demands as
        // "api_key" in its requests.
        inner +=
            u"<service id=\"%1\" name=\"Facebook\" authentication_mode=\"Custom\" "
            "select_mode=\"Single\" dogear_url=\"\" service_key=\"%2\"/>"_s.arg(kSocialServiceId)
                .arg(kSocialApiKey);
        for (const auto &extra : std::as_const(m_extraServices)) {
            inner += u"<service"_s;
            // Attributes come out in the order of their names, as QMap sorts them. Only the values
            // are escaped, so the names must be valid XML names already.
            for (auto it = extra.cbegin(); it != extra.cend(); ++it)
                inner += u" %1=\"%2\""_s.arg(it.key(), LocalServiceXml::escaped(it.value()));
            inner += u"/>"_s;
        }
        return LocalServiceXml::document(inner);
    }
    if (!numeric)
        return LocalServiceXml::errorDocument(u"invalid_parameter"_s, u"No service id"_s);
    if (method == u"add_service"_s) {
        // Refusal comes before the credentials are looked at, so even the right password gets
        // service_unavailable.
        if (m_refusedChatServices.contains(serviceId))
            return LocalServiceXml::errorDocument(u"service_unavailable"_s,
                                                  u"The service is not available"_s);
        const QString user = fields.value(u"user_name"_s);
        const QString password = fields.value(u"password"_s);
        // User and password must fit the very service asked for. The social service has no pair
        // here and so always gets status ERROR; connect_to_service adds it instead.
        const bool right =
            (serviceId == kGtalkServiceId && user == kGtalkUser && password == kGtalkPassword) ||
            (serviceId == kJabberServiceId && user == kJabberUser && password == kJabberPassword);
        // Separates two failures: an id that is neither built in nor among the extra services gets
        // an unknown_service error, while a listed extra service falls through to status ERROR.
        if (localChatServiceName(serviceId).isEmpty() && !right) {
            bool extra = false;
            for (const auto &entry : std::as_const(m_extraServices))
                extra = extra || entry.value(u"id"_s) == QString::number(serviceId);
            if (!extra)
                return LocalServiceXml::errorDocument(u"unknown_service"_s, u"Unknown service"_s);
        }
        if (!right)
            return LocalServiceXml::document(u"<status>ERROR</status>"_s);
        // Adding a service twice succeeds both times but lists it once.
        if (!added.contains(serviceId))
            added.append(serviceId);
        return LocalServiceXml::document(
            u"<status>OK</status><user_name>%1</user_name>"_s.arg(LocalServiceXml::escaped(user)));
    }
    if (method == u"connect_to_service"_s) {
        QString user;
        QString extra;
        bool connected = false;
        if (serviceId == kSocialServiceId) {
            const QString key = fields.value(u"session_key"_s);
            m_lastSocialSessionKey = key;
            // Needs both a session made by the proxy and the granted permission. The key is noted
            // above either way, so lastSocialSessionKey() also shows rejected ones.
            connected = m_socialSessions.contains(key) && m_socialGranted;
            if (connected) {
                // Connecting is what adds the social service to the account; the other services
                // must have been added before.
                if (!added.contains(serviceId))
                    added.append(serviceId);
                user = kSocialName;
                extra = u"<session_key>%1</session_key>"_s.arg(LocalServiceXml::escaped(key));
            }
        } else if (added.contains(serviceId)) {
            connected = true;
            // add_service admits only these two services and the social one is handled above, so
            // an added id that is not Gtalk is Jabber.
            user = serviceId == kGtalkServiceId ? kGtalkUser : kJabberUser;
        }
        const QString status = connected ? u"Connected"_s : u"Disconnected"_s;
        // The result is also pushed to the account, but only on success; a failed connect shows in
        // the answer alone, with an empty user name.
        if (connected)
            m_push->pushToAccount(account.number, {{u"connection_status"_s, status},
                                                   {u"service_id"_s, QString::number(serviceId)}});
        return LocalServiceXml::document(u"<status>%1</status><user_name>%2</user_name>%3"_s.arg(
            status, LocalServiceXml::escaped(user), extra));
    }
    // Leaves the list of added services alone, so the account can connect again without its
    // password. remove_service is what forgets the service.
    if (method == u"disconnect_service"_s || method == u"disconnect_from_service"_s)
        return LocalServiceXml::document(u"<status>Disconnected</status>"_s);
    if (method == u"remove_service"_s) {
        added.removeAll(serviceId);
        return LocalServiceXml::document(u"<status>OK</status>"_s);
    }
    // get_service_roster
    if (!added.contains(serviceId))
        return LocalServiceXml::document(QString());
    // Offline buddies are left out unless the field is exactly "true". Of the built-in Gtalk
    // roster, Ann (available) and Bob (away) are then listed and Cat (offline) is not.
    const bool includeOffline = fields.value(u"include_offline_contacts"_s) == u"true"_s;
    // Repeats the lookup of chatRoster() instead of calling it, as that would lock m_mutex again.
    const QList<ChatBuddy> roster =
        m_rosters.contains(serviceId) ? m_rosters.value(serviceId) : localDefaultRoster(serviceId);
    QString inner;
    for (const ChatBuddy &buddy : roster) {
        if (!includeOffline && buddy.presence == u"offline"_s)
            continue;
        // The three values go in with a single arg() call, so a "%1" inside a display name is not
        // taken for a placeholder.
        inner +=
            u"<roster_item id=\"%1\" display_name=\"%2\" presence=\"%3\" "
            "presence_display=\"%3\" pic_url=\"\"/>"_s.arg(
                LocalServiceXml::escaped(buddy.id), LocalServiceXml::escaped(buddy.displayName),
                LocalServiceXml::escaped(buddy.presence));
    }
    return LocalServiceXml::document(inner);
}

// The order of checks matters: the API key is needed for everything, the proxy and the login come
// next because no session exists yet, and whatever follows requires a known session key.
std::optional<FakeService::Reply> LocalService::answerSocial(const FakeService::Request &request,
                                                             const QString &method)
{
    FakeService::Reply reply;
    reply.contentType = "application/json";
    const QMultiMap<QString, QString> &fields = request.fields;
    if (fields.value(u"api_key"_s) != kSocialApiKey) {
        reply.body = localSocialError(101, u"Invalid API key"_s);
        return reply;
    }
    const QString path = request.path;
    if (method == u"facebookproxy"_s) {
        // The service's proxy: it holds the application's secret and makes the session.
        m_lastProxyMobileNumber = request.query.value(u"mobileNumber"_s);
        const QString token = fields.value(u"auth_token"_s);
        // Taking the token out of the list makes it good for one exchange; a second use gets error
        // 100.
        if (!m_socialTokens.removeOne(token)) {
            reply.body = localSocialError(100, u"Invalid login token"_s);
            return reply;
        }
        const QString key = localRandomHex(16);
        const QString secret = localRandomHex(16);
        // From here on the key alone identifies the session: the checks only ask whether it is in
        // this map.
        m_socialSessions.insert(key, secret);
        reply.body = localJson({{u"session_key"_s, key},
                                {u"secret"_s, secret},
                                {u"uid"_s, QString::number(kSocialUid)}});
        return reply;
    }
    if (path == u"/social/login"_s) {
        if (fields.value(u"email"_s) != kSocialEmail ||
            fields.value(u"password"_s) != kSocialPassword) {
            reply.body = localSocialError(401, u"Incorrect email or password"_s);
            return reply;
        }
        const QString token = localRandomHex(12);
        // Several tokens can be outstanding at once, since each login adds one and only the proxy
        // removes it.
        m_socialTokens.append(token);
        reply.body = localJson({{u"auth_token"_s, token}});
        return reply;
    }
    const QString key = fields.value(u"session_key"_s);
    if (!m_socialSessions.contains(key)) {
        reply.body = localSocialError(102, u"Session key invalid or no longer valid"_s);
        return reply;
    }
    if (path == u"/social/permission"_s) {
        // Only "xmpp_login" sets the flag. Another permission name leaves it as it was, and the
        // reply reports the flag's present state.
        if (fields.value(u"ext_perm"_s) == u"xmpp_login"_s)
            m_socialGranted = true;
        reply.body = localJson({{u"granted"_s, m_socialGranted ? 1 : 0}});
        return reply;
    }
    if (path == u"/social/feed"_s) {
        const QString message = fields.value(u"message"_s);
        const QString attachment = fields.value(u"attachment"_s);
        // Empty text, malformed JSON and a JSON array all fail this test, and nothing is recorded
        // for them.
        if (!QJsonDocument::fromJson(attachment.toUtf8()).isObject()) {
            reply.body = localSocialError(100, u"The attachment is not a JSON object"_s);
            return reply;
        }
        m_socialPosts.append({kSocialUid, message, attachment});
        // The count is taken after the append, so the first post's id ends in "_1" and the
        // second's in "_2".
        reply.body =
            localJson({{u"post_id"_s, u"%1_%2"_s.arg(kSocialUid).arg(m_socialPosts.size())}});
        return reply;
    }
    if (path.startsWith(u"/social/method/"_s)) {
        // A set failure hits all method calls, but login, permission and feed requests have
        // returned before this and go on working.
        if (!m_socialMethodFailure.isEmpty()) {
            reply.body = localSocialError(2, m_socialMethodFailure);
            return reply;
        }
        // Cuts off the prefix: "/social/method/users.hasAppPermission" leaves
        // "users.hasAppPermission".
        const QString name = path.mid(int(qstrlen("/social/method/")));
        if (name == u"users.hasAppPermission"_s) {
            const bool granted = fields.value(u"ext_perm"_s) == u"xmpp_login"_s && m_socialGranted;
            reply.body = localJson({{u"result"_s, granted ? 1 : 0}});
            return reply;
        }
        if (name == u"facebook.fql.query"_s) {
            const QString query = fields.value(u"query"_s);
            QJsonArray records;
            // Queries are told apart by a piece of their text, not parsed. The friends test comes
            // first because a friends query may contain the user's id as well; a query that
            // matches neither gets an empty result list.
            if (query.contains(u"from friend"_s, Qt::CaseInsensitive)) {
                // Lists the built-in roster, not one stored by setChatRoster() or
                // setBuddyPresence().
                for (const ChatBuddy &buddy : localDefaultRoster(kSocialServiceId))
                    records.append(QJsonObject{{u"uid"_s, buddy.id},
                                               {u"name"_s, buddy.displayName},
                                               {u"online_presence"_s, buddy.presence}});
            } else if (query.contains(QString::number(kSocialUid))) {
                records.append(
                    QJsonObject{{u"name"_s, kSocialName}, {u"online_presence"_s, u"active"_s}});
            }
            reply.body = localJson({{u"result"_s, records}});
            return reply;
        }
        reply.body = localSocialError(3, u"Unknown method"_s);
        return reply;
    }
    // Reached only with a valid session; without one, an unknown path has already been answered
    // with error 102.
    reply.status = 404;
    reply.body = localSocialError(404, u"Not found"_s);
    return reply;
}
