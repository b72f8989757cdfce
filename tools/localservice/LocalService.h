#pragma once

#include "tools/fakeservice/FakeService.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

// A small stand-in for the service's server on 127.0.0.1, built on the test service's HTTP,
// multipart and signature code. It keeps accounts and their messages in memory: a message sent
// to a local account waits in that account's box until it is fetched with "get_messages" and
// deleted with "delete_messages"; any other destination is answered "pending".
//
// Threading: requests are answered on the server's thread; every member may be called from any
// thread.
class LocalService
{
public:
    struct Account
    {
        QString number;
        QString authToken;
        // Empty: any device.
        QString deviceId;
    };

    struct StoredMessage
    {
        qint64 serverMessageId = 0;
        QString source;
        QString destination;
        QString text;
        QString timeStamp;
    };

    // The server ids start above 2^32, so that clients meet 64-bit ids from the first message.
    static constexpr qint64 kFirstServerMessageId = 4294967296LL + 1;

    LocalService();
    ~LocalService();

    void addAccount(const Account &account);
    // Accounts from a JSON file: {"accounts": [{"number": ..., "auth_token": ..., "device_id":
    // ...}]}. Answers false (and adds nothing) when the file cannot be read or is malformed.
    bool addAccountsFromFile(const QString &path);

    // Listens on an ephemeral port of 127.0.0.1; answers false when it cannot.
    bool start();
    void stop();
    int port() const;
    QString baseUrl() const;

    // The messages the service holds, in arrival order.
    QList<StoredMessage> messages() const;

private:
    using Fields = QMultiMap<QString, QString>;
    std::optional<FakeService::Reply> answer(const FakeService::Request &request);
    QByteArray getMessages(const Account &account, const Fields &fields);
    QByteArray sendMessage(const Account &account, const Fields &fields);
    QByteArray deleteMessages(const Account &account, const Fields &fields);
    // The account the request speaks for, or an error element.
    std::optional<Account> authenticate(const Fields &fields, QByteArray *error) const;

    FakeService m_http;
    mutable std::mutex m_mutex;
    QList<Account> m_accounts;
    QList<StoredMessage> m_messages;
    qint64 m_nextServerMessageId = kFirstServerMessageId;
};

// Header-only, so that the end-to-end test and the program share it without a library.

namespace LocalServiceXml {

inline QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

inline QByteArray document(const QString &inner)
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\"?><response>"_s + inner + u"</response>"_s)
        .toUtf8();
}

inline QByteArray errorDocument(const QString &id, const QString &message)
{
    return document(
        u"<error><id>%1</id><message>%2</message></error>"_s.arg(escaped(id), escaped(message)));
}

} // namespace LocalServiceXml

inline LocalService::LocalService() = default;

inline LocalService::~LocalService()
{
    stop();
}

inline void LocalService::addAccount(const Account &account)
{
    std::lock_guard lock(m_mutex);
    m_accounts.append(account);
}

inline bool LocalService::addAccountsFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll());
    if (!json.isObject() || !json.object().value(u"accounts"_s).isArray())
        return false;
    QList<Account> accounts;
    for (const QJsonValue &value : json.object().value(u"accounts"_s).toArray()) {
        const QJsonObject object = value.toObject();
        Account account{object.value(u"number"_s).toString(),
                        object.value(u"auth_token"_s).toString(),
                        object.value(u"device_id"_s).toString()};
        if (account.number.isEmpty() || account.authToken.isEmpty())
            return false;
        accounts.append(account);
    }
    for (const Account &account : accounts)
        addAccount(account);
    return true;
}

inline bool LocalService::start()
{
    m_http.setValidator([this](const FakeService::Request &request) { return answer(request); });
    return m_http.start();
}

inline void LocalService::stop()
{
    m_http.stop();
}

inline int LocalService::port() const
{
    return m_http.port();
}

inline QString LocalService::baseUrl() const
{
    return m_http.baseUrl();
}

inline QList<LocalService::StoredMessage> LocalService::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

inline std::optional<LocalService::Account> LocalService::authenticate(const Fields &fields,
                                                                       QByteArray *error) const
{
    const QString number = fields.value(u"teravox_phone_number"_s);
    const QString token = fields.value(u"auth_token"_s);
    const QString device = fields.value(u"device_id"_s);
    for (const Account &account : m_accounts) {
        if (account.number != number)
            continue;
        if (account.authToken != token)
            break;
        if (!account.deviceId.isEmpty() && !device.isEmpty() && device != account.deviceId) {
            *error = LocalServiceXml::errorDocument(u"invalid_device_id"_s, u"Invalid Device Id"_s);
            return std::nullopt;
        }
        return account;
    }
    *error = LocalServiceXml::errorDocument(u"invalid_auth_token"_s, u"Auth token is not valid"_s);
    return std::nullopt;
}

inline std::optional<FakeService::Reply> LocalService::answer(const FakeService::Request &request)
{
    const QString path = request.path;
    const QString method = path.section(u'/', -1).section(u'.', 0, 0);
    const Fields fields = request.fields.isEmpty() ? request.query : request.fields;
    FakeService::Reply reply;
    std::lock_guard lock(m_mutex);
    QByteArray error;
    const std::optional<Account> account = authenticate(fields, &error);
    if (!account) {
        reply.body = error;
        return reply;
    }
    if (method == u"get_messages"_s)
        reply.body = getMessages(*account, fields);
    else if (method == u"send_message"_s)
        reply.body = sendMessage(*account, fields);
    else if (method == u"delete_messages"_s)
        reply.body = deleteMessages(*account, fields);
    else
        reply.body = LocalServiceXml::errorDocument(u"unknown_method"_s, u"Unknown method"_s);
    return reply;
}

inline QByteArray LocalService::getMessages(const Account &account, const Fields &fields)
{
    bool numeric = false;
    const qint64 since = fields.value(u"since_id"_s).toLongLong(&numeric);
    if (!numeric)
        return LocalServiceXml::errorDocument(u"invalid_parameter"_s,
                                              u"since_id is not a number"_s);
    QString inner;
    for (const StoredMessage &message : std::as_const(m_messages)) {
        if (message.destination != account.number || message.serverMessageId <= since)
            continue;
        inner += u"<message source=\"%1\" source_service_id=\"0\" cannot_call=\"0\" "
                 "system=\"false\" is_new=\"True\" time_stamp=\"%2\"><text>%3</text>"
                 "<receiver destination=\"%4\" destination_service_id=\"0\" cannot_call=\"0\" "
                 "status=\"unknown\" server_message_id=\"%5\"/></message>"_s.arg(
                     LocalServiceXml::escaped(message.source), message.timeStamp,
                     LocalServiceXml::escaped(message.text),
                     LocalServiceXml::escaped(message.destination),
                     QString::number(message.serverMessageId));
    }
    return LocalServiceXml::document(u"<is_away>false</is_away>"_s + inner);
}

inline QByteArray LocalService::sendMessage(const Account &account, const Fields &fields)
{
    const QStringList destinations =
        fields.value(u"destinations"_s).split(u',', Qt::SkipEmptyParts);
    if (destinations.isEmpty())
        return LocalServiceXml::errorDocument(u"invalid_parameter"_s, u"No destinations"_s);
    const qint64 serverId = m_nextServerMessageId++;
    const QString timeStamp =
        QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    QString inner;
    for (const QString &entry : destinations) {
        const QString serviceId = entry.section(u'/', 0, 0);
        const QString destination = entry.section(u'/', 1);
        bool local = false;
        for (const Account &other : std::as_const(m_accounts))
            local = local || (serviceId == u"0"_s && other.number == destination);
        if (local)
            m_messages.append(
                {serverId, account.number, destination, fields.value(u"text"_s), timeStamp});
        inner += u"<receiver destination=\"%1\" destination_service_id=\"%2\" cannot_call=\"0\" "
                 "status=\"%3\" server_message_id=\"%4\"/>"_s.arg(
                     LocalServiceXml::escaped(destination), LocalServiceXml::escaped(serviceId),
                     local ? u"delivered"_s : u"pending"_s, QString::number(serverId));
    }
    return LocalServiceXml::document(inner);
}

inline QByteArray LocalService::deleteMessages(const Account &account, const Fields &fields)
{
    QString inner;
    for (const QString &text : fields.value(u"server_message_ids"_s).split(u',')) {
        bool numeric = false;
        const qint64 id = text.trimmed().toLongLong(&numeric);
        bool removed = false;
        if (numeric) {
            for (qsizetype i = 0; i < m_messages.size(); ++i) {
                const StoredMessage &message = m_messages.at(i);
                if (message.serverMessageId == id &&
                    (message.destination == account.number || message.source == account.number)) {
                    m_messages.removeAt(i--);
                    removed = true;
                }
            }
        }
        inner += u"<server_message id=\"%1\" status=\"%2\"/>"_s.arg(
            LocalServiceXml::escaped(text.trimmed()), removed ? u"success"_s : u"not_found"_s);
    }
    return LocalServiceXml::document(inner);
}
