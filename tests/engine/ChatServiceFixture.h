/*
 * Gives chat-service tests a local HTTPS server to talk to, with helpers to script its replies and
 * read back what was sent. SetUp() starts the server, points the shared settings at its port and
 * clears shared state; TearDown() stops the server and clears that state again. A test sets a
 * reply by method name, triggers an action, then waits before it counts requests.
 * CountingChatService replaces sending actions with counters for tests that need no server answer.
 */
#pragma once

#include "Classes/app/ApplicationHooks.h"
#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "EngineFixture.h"
#include "platform/ui/PlatformUi.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/fakeservice/FakeService.h"

#include <QCoreApplication>
#include <QFile>

// A service that counts its actions instead of sending them.
class CountingChatService : public ChatService
{
public:
    using ChatService::ChatService;
    int connects = 0;
    int reconnects = 0;
    int fullRosters = 0;
    void connect() override { ++connects; }
    // The base implementation still runs, and where it decides to connect it calls the overridden
    // connect(), so connects grows as well; reconnects counts the calls, connects the ones that
    // went through.
    void reconnect() override
    {
        ++reconnects;
        ChatService::reconnect();
    }
    void getFullRoster() override { ++fullRosters; }
};

// The engine's store and services, and the API requests pointed at a fake service over HTTPS
// with a certificate from an authority the process trusts.
class ChatServiceFixture : public EngineFixture
{
protected:
    static inline const QString kApplicationPath = u"RestWeb"_s;
    static inline const QByteArray kRosterReply =
        R"(<response><roster_item id="100004567" display_name="Ann" presence="available" presence_display="Online" pic_url="http://x/a.jpg"/><roster_item id="100009999" display_name="Bob" presence="Unavailable"/></response>)";

    void SetUp() override
    {
        EngineFixture::SetUp();
        // A service's first connection queues a receive; each test starts with an empty queue.
        NetworkOperation::resetQueueForTesting();
        RetrieverHooks::setShared(nullptr);
        // Services map their action URLs in the navigator, as in the application.
        bindApplicationHooks();
        // The port is read only after the start has succeeded; on failure ASSERT leaves SetUp()
        // here and the settings are not pointed at the server.
        ASSERT_TRUE(service.startWithCertificate(authority.serverIdentity()));
        Settings &settings = Settings::sharedInstance();
        settings.setDefaultServer(u"127.0.0.1:%1"_s.arg(service.port()));
        settings.setDefaultApplicationPath(kApplicationPath);
        ErrorHandler::resetSharedInstanceForTesting();
        drainEvents();
    }

    void TearDown() override
    {
        NetworkOperation::resetQueueForTesting();
        service.stop();
        RetrieverHooks::setShared(nullptr);
        ScreenHooks::setShared(nullptr);
        drainEvents();
        ErrorHandler::resetSharedInstanceForTesting();
        EngineFixture::TearDown();
    }

    static void drainEvents()
    {
        // Handling one event can post another, hence several rounds. This does not wait for the
        // network; tests use waitUntil() for replies.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    static QString pathOf(const QString &methodName)
    {
        // For example "connect_to_service" becomes "/RestWeb/connect_to_service.aspx". reply() and
        // the request lookups share this, so their paths agree.
        return u"/%1/%2.aspx"_s.arg(kApplicationPath, methodName);
    }

    void reply(const QString &methodName, const QByteArray &body)
    {
        FakeService::Reply answer;
        answer.body = body;
        service.setReply(pathOf(methodName), answer);
    }

    int sent(const QString &methodName) const
    {
        return int(service.requestsForPath(pathOf(methodName)).size());
    }

    // The fields of the last request of a method.
    QMultiMap<QString, QString> lastFields(const QString &methodName) const
    {
        const auto requests = service.requestsForPath(pathOf(methodName));
        return requests.isEmpty() ? QMultiMap<QString, QString>() : requests.last().fields;
    }

    static void signIn(bool withPushToken = true)
    {
        Settings &settings = Settings::sharedInstance();
        settings.setTeravoxPhoneNumber(u"+15550001111"_s);
        settings.setTeravoxAuthToken(u"auth"_s);
        // Leaving the token out keeps whatever the settings already hold; it is not cleared.
        if (withPushToken)
            settings.setEncodedPushNotificationToken(u"push"_s);
    }

    static QVariantMap serviceObject(int id, const QString &name)
    {
        return {{u"id"_s, QString::number(id)}, {u"name"_s, name}};
    }

    static bool fileExists(const QString &path) { return !path.isEmpty() && QFile::exists(path); }

    // Declared before the service, so it is destroyed after it.
    TrustedAuthority authority;
    FakeService service;
};
