/*
 * Answers the HTTP requests of the local service from state held in memory: accounts, tokens,
 * messages and settings. start() hooks answer() into the HTTP server, and answer() picks a handler
 * by path or by method name. Pages, ads and the store are answered before the lock is taken;
 * pairing comes next, and the account methods follow only after authenticate() has found the
 * account. Those later handlers run with m_mutex held for the whole request and so see a
 * consistent state. A stored message is also announced through LocalPush, which has a lock and a
 * thread of its own.
 */
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalPush.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace LocalServiceXml {

// Double quotes are escaped but single quotes are not, so attribute values built with this have to
// stand in double quotes.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Inserts `inner` as it is: texts in it must have been escaped already. An empty one gives a bare
// response element, which uploadContacts() uses as its success answer.
QByteArray document(const QString &inner)
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\"?><response>"_s + inner + u"</response>"_s)
        .toUtf8();
}

// Takes plain texts and escapes them itself, so callers must not do it beforehand. Both are filled
// in by one arg() call, so a "%2" inside the id is not taken for a placeholder.
QByteArray errorDocument(const QString &id, const QString &message)
{
    return document(
        u"<error><id>%1</id><message>%2</message></error>"_s.arg(escaped(id), escaped(message)));
}

} // namespace LocalServiceXml

// The push endpoint exists from here on but does not listen before start().
LocalService::LocalService() : m_push(std::make_unique<LocalPush>())
{}

// Both servers go down before the members are destroyed, as the HTTP validator calls answer() on
// this object.
LocalService::~LocalService()
{
    stop();
}

// Numbers are not checked for repeats. authenticate() stops at the first account with the number,
// so a second one under the same number is not reached there.
void LocalService::addAccount(const Account &account)
{
    std::lock_guard lock(m_mutex);
    m_accounts.append(account);
}

// Answers false, with nothing changed, when the file cannot be read, is not a JSON object with an
// "accounts" array, or has an account without number or token. The remaining settings are optional
// and do not make it fail.
bool LocalService::addAccountsFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll());
    if (!json.isObject() || !json.object().value(u"accounts"_s).isArray())
        return false;
    // Collected first and added only when all have passed: if the third of three accounts lacks
    // its token, the first two are not added either.
    QList<Account> accounts;
    for (const QJsonValue &value : json.object().value(u"accounts"_s).toArray()) {
        const QJsonObject object = value.toObject();
        Account account{object.value(u"number"_s).toString(),
                        object.value(u"auth_token"_s).toString(),
                        object.value(u"device_id"_s).toString()};
        // The device id may be missing; authenticate() then accepts the account from whatever
        // device.
        if (account.number.isEmpty() || account.authToken.isEmpty())
            return false;
        accounts.append(account);
    }
    for (const Account &account : accounts)
        addAccount(account);
    for (const QJsonValue &value : json.object().value(u"accounts"_s).toArray()) {
        const QJsonObject object = value.toObject();
        // An account without a password is still loaded, but cannot sign in with one through
        // register_device.
        if (const QString password = object.value(u"password"_s).toString(); !password.isEmpty())
            setPassword(object.value(u"number"_s).toString(), password);
    }
    // A free number is a text, or {"number": ..., "country": "GB"}.
    for (const QJsonValue &value : json.object().value(u"free_numbers"_s).toArray()) {
        // An entry that is neither, such as a bare JSON number, reads as an empty text, which
        // addFreeNumber() skips.
        if (value.isObject())
            addFreeNumber(value.toObject().value(u"number"_s).toString(),
                          value.toObject().value(u"country"_s).toString());
        else
            addFreeNumber(value.toString());
    }
    // The countries offered for a new number: to devices without an account at the top level,
    // per account beside its number; and whether an account's terms changed ("tc_stale").
    if (json.object().contains(u"number_from_country"_s))
        setNumberFromCountry(QString(), json.object().value(u"number_from_country"_s).toString());
    for (const QJsonValue &value : json.object().value(u"accounts"_s).toArray()) {
        const QJsonObject object = value.toObject();
        const QString number = object.value(u"number"_s).toString();
        // Tests for the key rather than the text, so that an empty text can be set on purpose
        // while a missing key changes nothing.
        if (object.contains(u"number_from_country"_s))
            setNumberFromCountry(number, object.value(u"number_from_country"_s).toString());
        if (object.value(u"tc_stale"_s).toBool())
            setTermsStale(number, true);
    }
    // {"ads": {"smaato": "nofill", "mobclix": "delay:2000"}, "ad_networks": "smaato,mobclix"}
    const QJsonObject ads = json.object().value(u"ads"_s).toObject();
    // Each pair is put back into one text for the setter: "smaato" with "nofill" becomes
    // "smaato=nofill".
    for (auto it = ads.begin(); it != ads.end(); ++it)
        setAdModeFromText(it.key() + u'=' + it.value().toString());
    if (json.object().contains(u"ad_networks"_s))
        setAdNetworks(json.object().value(u"ad_networks"_s).toString());
    // {"interstitials": {"header": ["header-1", "header-2"], "feature": ["feature-1"]}}
    const QJsonObject interstitials = json.object().value(u"interstitials"_s).toObject();
    // A value that is not an array counts as an empty list of names.
    for (auto it = interstitials.begin(); it != interstitials.end(); ++it) {
        QStringList names;
        for (const QJsonValue &name : it.value().toArray())
            names.append(name.toString());
        setInterstitials(it.key(), names);
    }
    // Per account: "blacklisted_contacts": ["Ann Lee", ...], "contacts_upload": "refuse".
    for (const QJsonValue &value : json.object().value(u"accounts"_s).toArray()) {
        const QJsonObject object = value.toObject();
        const QString number = object.value(u"number"_s).toString();
        QStringList blacklist;
        for (const QJsonValue &name : object.value(u"blacklisted_contacts"_s).toArray())
            blacklist.append(name.toString());
        if (!blacklist.isEmpty())
            setBlacklistedContacts(number, blacklist);
        // The result is not looked at: an unknown word leaves the account's upload mode alone and
        // the file still loads.
        if (object.contains(u"contacts_upload"_s))
            setContactsUploadModeFromText(number, object.value(u"contacts_upload"_s).toString());
    }
    return true;
}

// The validator is set before the HTTP server starts, so the first request already finds it. Both
// servers get the same identity and so are either both on TLS or both plain.
bool LocalService::start(const std::optional<ServerIdentity> &identity)
{
    m_http.setValidator([this](const FakeService::Request &request) { return answer(request); });
    if (!m_push->start(identity))
        return false;
    return identity ? m_http.startWithCertificate(*identity) : m_http.start();
}

// HTTP is stopped first because its handlers push through m_push.
void LocalService::stop()
{
    m_http.stop();
    m_push->stop();
}

LocalPush &LocalService::push()
{
    return *m_push;
}

int LocalService::port() const
{
    return m_http.port();
}

QString LocalService::baseUrl() const
{
    return m_http.baseUrl();
}

// Returns a copy taken under the lock, so the caller's list does not change when messages arrive
// or are deleted.
QList<LocalService::StoredMessage> LocalService::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

// There is one observer, and a new one replaces it. sendMessage() calls it while answer() holds
// m_mutex, so a slow observer holds up the other requests that need the lock.
void LocalService::setMessageObserver(std::function<void(const StoredMessage &message)> observer)
{
    std::lock_guard lock(m_mutex);
    m_messageObserver = std::move(observer);
}

// Needs m_mutex held and a valid `error`, which is written only when no account is returned. The
// account comes back as a copy, so later changes to m_accounts do not show in it.
std::optional<LocalService::Account> LocalService::authenticate(const Fields &fields,
                                                                QByteArray *error) const
{
    const QString number = fields.value(u"teravox_phone_number"_s);
    const QString token = fields.value(u"auth_token"_s);
    const QString device = fields.value(u"device_id"_s);
    for (const Account &account : m_accounts) {
        if (account.number != number)
            continue;
        // A wrong token ends the search and gets the same answer as an unknown number.
        if (account.authToken != token)
            break;
        // Compared only when both sides name a device: an account bound to "A1" accepts a request
        // without a device id but refuses one from "B2".
        if (!account.deviceId.isEmpty() && !device.isEmpty() && device != account.deviceId) {
            *error = LocalServiceXml::errorDocument(u"invalid_device_id"_s, u"Invalid Device Id"_s);
            return std::nullopt;
        }
        return account;
    }
    *error = LocalServiceXml::errorDocument(u"invalid_auth_token"_s, u"Auth token is not valid"_s);
    return std::nullopt;
}

std::optional<FakeService::Reply> LocalService::answer(const FakeService::Request &request)
{
    const QString path = request.path;
    // The last part of the path up to its first dot: "/api/get_messages.php" gives "get_messages".
    const QString method = path.section(u'/', -1).section(u'.', 0, 0);
    // The query counts only when the request has no form fields; the two are not merged.
    const Fields fields = request.fields.isEmpty() ? request.query : request.fields;
    // The routes from here to the lock below are chosen by path and run without m_mutex held.
    if (path.startsWith(u"/ads/"_s))
        return answerAd(path);
    if (path == kMicroblogPostPath)
        return answerMicroblog(request);
    if (std::optional<FakeService::Reply> page = answerPage(path))
        return page;
    if (path.startsWith(u"/store/"_s))
        return answerStore(path);
    FakeService::Reply reply;
    // Held until the reply is ready, through the handlers called below. They work on the members
    // directly and rely on this lock.
    std::lock_guard lock(m_mutex);
    if (path.startsWith(u"/social/"_s) || method == u"facebookproxy"_s)
        return answerSocial(request, method);
    if (const std::optional<QByteArray> pairing = answerPairing(method, fields)) {
        reply.body = *pairing;
        return reply;
    }
    // A device between "get_auth_token" and "register_device" has a token but no number yet; it
    // may load the service's settings, which carry nothing of any account.
    if (method == u"initialize_settings"_s && fields.value(u"teravox_phone_number"_s).isEmpty() &&
        m_issuedAuthTokens.contains(fields.value(u"auth_token"_s))) {
        // Stands in for the missing account with empty fields, as the device has no number yet.
        reply.body = initializeSettings(Account{}, fields);
        return reply;
    }
    QByteArray error;
    const std::optional<Account> account = authenticate(fields, &error);
    if (!account) {
        reply.body = error;
        return reply;
    }
    // The device that sent the request receives the account's pushes from now on.
    if (const QString token = fields.value(u"push_notification_token"_s); !token.isEmpty())
        m_push->bindToken(token, account->number);
    // Most handlers give only the body. uploadContacts() gives the whole reply, since it may ask
    // for the connection to be closed without an answer. answerChatService() is asked after the
    // methods named here, and its std::nullopt ends in "unknown_method".
    if (method == u"get_messages"_s)
        reply.body = getMessages(*account, fields);
    else if (method == u"send_message"_s)
        reply.body = sendMessage(*account, fields);
    else if (method == u"delete_messages"_s)
        reply.body = deleteMessages(*account, fields);
    else if (method == u"add_product"_s)
        reply.body = addProduct(*account, fields);
    else if (method == u"initialize_settings"_s)
        reply.body = initializeSettings(*account, fields);
    else if (method == u"update_settings"_s)
        reply.body = updateSettings(*account, fields);
    else if (method == u"log_data"_s)
        reply.body = logData(*account, fields);
    else if (method == u"get_user_data"_s)
        reply.body = getUserData(*account);
    else if (method == u"upload_contacts"_s)
        reply = uploadContacts(*account, request);
    else if (method == u"change_password"_s)
        reply.body = changePassword(*account, fields);
    else if (const std::optional<QByteArray> chat = answerChatService(*account, method, fields))
        reply.body = *chat;
    else
        reply.body = LocalServiceXml::errorDocument(u"unknown_method"_s, u"Unknown method"_s);
    return reply;
}

QByteArray LocalService::getMessages(const Account &account, const Fields &fields)
{
    // A missing since_id fails the conversion as well and is answered with the error, not treated
    // as 0.
    bool numeric = false;
    const qint64 since = fields.value(u"since_id"_s).toLongLong(&numeric);
    if (!numeric)
        return LocalServiceXml::errorDocument(u"invalid_parameter"_s,
                                              u"since_id is not a number"_s);
    QString inner;
    for (const StoredMessage &message : std::as_const(m_messages)) {
        // The given id itself is left out: since_id 5 returns messages from 6 on, so a client can
        // pass the last id it has.
        if (message.destination != account.number || message.serverMessageId <= since)
            continue;
        // All five values go into one arg() call. With chained calls a "%4" typed in a message
        // text would be replaced by a later value.
        inner += u"<message source=\"%1\" source_service_id=\"0\" cannot_call=\"0\" "
                 "system=\"false\" is_new=\"True\" time_stamp=\"%2\"><text>%3</text>"
                 "<receiver destination=\"%4\" destination_service_id=\"0\" cannot_call=\"0\" "
                 "status=\"unknown\" server_message_id=\"%5\"/></message>"_s.arg(
                     LocalServiceXml::escaped(message.source), message.timeStamp,
                     LocalServiceXml::escaped(message.text),
                     LocalServiceXml::escaped(message.destination),
                     QString::number(message.serverMessageId));
    }
    return LocalServiceXml::document(u"<is_away>%1</is_away>"_s.arg(awayFlagOf(account.number)) +
                                     inner);
}

QByteArray LocalService::sendMessage(const Account &account, const Fields &fields)
{
    // The field is a comma-separated list of service id and number, as in "0/100,0/200"; empty
    // entries are dropped.
    const QStringList destinations =
        fields.value(u"destinations"_s).split(u',', Qt::SkipEmptyParts);
    if (destinations.isEmpty())
        return LocalServiceXml::errorDocument(u"invalid_parameter"_s, u"No destinations"_s);
    // A client that lost the answer sends the same message again under the same id: it is the
    // same message, answered as before and neither stored nor pushed a second time.
    const QString clientMessageId = fields.value(u"client_message_id"_s);
    // The account's number is part of the key, so two accounts may use the same client id without
    // getting each other's answers.
    const auto clientKey = std::make_pair(account.number, clientMessageId);
    // Without a client id there is nothing to recognise a repeat by, and each request is a new
    // message.
    if (!clientMessageId.isEmpty()) {
        if (const auto sent = m_sentByClientId.constFind(clientKey);
            sent != m_sentByClientId.constEnd())
            return *sent;
    }
    // One id serves all destinations of the request. A message to two local accounts is stored
    // twice under the same id, which deleteMessages() has to allow for.
    const qint64 serverId = m_nextServerMessageId++;
    const QString timeStamp =
        QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    QString inner;
    for (const QString &entry : destinations) {
        // "0/100" splits into service "0" and destination "100". An entry without a slash is taken
        // as a service id with an empty destination.
        const QString serviceId = entry.section(u'/', 0, 0);
        const QString destination = entry.section(u'/', 1);
        bool local = false;
        // Only service "0" with the number of an account held here is local. Other destinations
        // are not stored or pushed and are reported as "pending".
        for (const Account &other : std::as_const(m_accounts))
            local = local || (serviceId == u"0"_s && other.number == destination);
        if (local) {
            m_messages.append(
                {serverId, account.number, destination, fields.value(u"text"_s), timeStamp});
            if (m_messageObserver)
                m_messageObserver(m_messages.constLast());
            // The number of devices reached is not used: the message is already stored, and a
            // device that is not connected can still get it with get_messages.
            m_push->pushToAccount(destination,
                                  LocalPush::newMessagePayload(account.number, serverId));
        }
        inner += u"<receiver destination=\"%1\" destination_service_id=\"%2\" cannot_call=\"0\" "
                 "status=\"%3\" server_message_id=\"%4\"/>"_s.arg(
                     LocalServiceXml::escaped(destination), LocalServiceXml::escaped(serviceId),
                     local ? u"delivered"_s : u"pending"_s, QString::number(serverId));
    }
    const QByteArray answer = LocalServiceXml::document(inner);
    // Kept only after all destinations are handled, so a repeat gets the complete answer with the
    // same server id.
    if (!clientMessageId.isEmpty())
        m_sentByClientId.insert(clientKey, answer);
    return answer;
}

QByteArray LocalService::deleteMessages(const Account &account, const Fields &fields)
{
    QString inner;
    // Empty parts are kept, so each part gets its own status; an empty field gives one entry with
    // "not_found".
    for (const QString &text : fields.value(u"server_message_ids"_s).split(u',')) {
        bool numeric = false;
        const qint64 id = text.trimmed().toLongLong(&numeric);
        bool removed = false;
        if (numeric) {
            // Runs to the end even after a hit, since one id may stand for copies to several
            // recipients.
            for (qsizetype i = 0; i < m_messages.size(); ++i) {
                const StoredMessage &message = m_messages.at(i);
                // Sender and recipient may both delete. There is one stored copy per recipient, so
                // it then disappears for both sides.
                if (message.serverMessageId == id &&
                    (message.destination == account.number || message.source == account.number)) {
                    // Stepping back keeps the next message from being skipped: after removing
                    // index 1, the old index 2 moves to 1, and i goes to 0 and back to 1. The
                    // reference `message` is not valid after this.
                    m_messages.removeAt(i--);
                    removed = true;
                }
            }
        }
        // Echoes the text as sent, only trimmed, so that an entry such as "abc" can be matched to
        // its "not_found".
        inner += u"<server_message id=\"%1\" status=\"%2\"/>"_s.arg(
            LocalServiceXml::escaped(text.trimmed()), removed ? u"success"_s : u"not_found"_s);
    }
    return LocalServiceXml::document(inner);
}
