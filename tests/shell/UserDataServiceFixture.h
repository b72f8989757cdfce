/*
 * Gives the tests of the profile operations a paired account and short ways to script replies and
 * look at requests. SetUp builds the base fixture, recreates the database and then stores the
 * account. After that a test queues a reply, runs its operation and reads the sent fields back.
 */
#pragma once

#include "ApiServiceFixture.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "platform/ui/app/Application.h"

#include <QMap>

// A paired account (number, auth token, push token) over a fresh database, with the fake
// service as the server; helpers to read what the profile operations sent.
class UserDataServiceFixture : public ApiServiceFixture
{
protected:
    void SetUp() override
    {
        ApiServiceFixture::SetUp();
        ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(true), 0);
        Settings &settings = Settings::sharedInstance();
        settings.setTeravoxPhoneNumber(u"+15550001111"_s);
        settings.setTeravoxAuthToken(u"auth-token"_s);
        // The number and the auth token go in through Settings, while the push token is put
        // straight among the parameters that requests carry by default.
        ApiRequest::setDefaultParameter(Settings::kPushNotificationTokenKey, u"push-token"_s);
        Application::sharedInstance().setApplicationIconBadgeNumber(0);
    }

    // A failed assertion here ends only this helper; the calling test runs on.
    static void exec(const QString &sql)
    {
        SqliteConnection connection = SqliteConnection::open();
        ASSERT_TRUE(connection.isOpen());
        ASSERT_EQ(connection.exec(sql), 0) << sql.toStdString();
    }

    // The inner text is placed in the envelope as it is, so callers must pass well-formed XML with
    // its special characters already escaped.
    void reply(const QString &method, const QByteArray &inner)
    {
        replyWithBody(method, "<?xml version=\"1.0\" encoding=\"utf-8\"?><response>" + inner +
                                  "</response>");
    }

    int sentCount(const QString &method) const
    {
        return service.requestsForPath(pathOf(method)).size();
    }

    // The last request's fields of `method`, without the envelope every request carries.
    QMap<QString, QString> lastFields(const QString &method) const
    {
        static const QStringList kEnvelope{u"invocation_id"_s, u"api_key"_s,
                                           u"api_sig"_s,       u"teravox_phone_number"_s,
                                           u"auth_token"_s,    u"push_notification_token"_s};
        const auto requests = service.requestsForPath(pathOf(method));
        QMap<QString, QString> fields;
        // No request and a request with only envelope fields both give an empty map, so check
        // sentCount first where the difference matters.
        if (requests.isEmpty())
            return fields;
        const auto &sent = requests.last().fields;
        for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
            // The fixed list still drops envelope fields that have since been removed from the
            // defaults.
            if (!kEnvelope.contains(it.key()) && !defaultKeys().contains(it.key()))
                fields.insert(it.key(), it.value());
        }
        return fields;
    }

    static QStringList defaultKeys() { return ApiRequest::defaultParameters().keys(); }
};
