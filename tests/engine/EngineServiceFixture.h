/*
 * Adds a signed-in account and a fake HTTPS server to the engine fixture, for tests of code that
 * talks to the network. SetUp starts the server first, because the settings need its port. A test
 * names the notifications it cares about with record(), runs the engine, calls drain() and reads
 * the outcome through postedNamed().
 */
#pragma once

#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "EngineFixture.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/fakeservice/FakeService.h"

#include <QCoreApplication>

// The engine's store and services with a signed-in account and the fake service as its server;
// every notification the engine posts is recorded.
class EngineServiceFixture : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        NetworkOperation::resetQueueForTesting();
        ASSERT_TRUE(service.startWithCertificate(authority.serverIdentity()));
        Settings &settings = Settings::sharedInstance();
        settings.setDefaultServer(QStringLiteral("127.0.0.1:%1").arg(service.port()));
        settings.setDefaultApplicationPath(u"RestWeb"_s);
        settings.setTeravoxPhoneNumber(u"+15550001111"_s);
        settings.setTeravoxAuthToken(u"auth-token"_s);
        settings.setEncodedPushNotificationToken(u"push-token"_s);
        settings.setTAndCAccepted(true);
        ErrorHandler::resetSharedInstanceForTesting();
    }

    void TearDown() override
    {
        // The observers capture this fixture, so they go first, before later steps could post to
        // it.
        NotificationCenter::defaultCenter().removeObserver(this);
        NetworkOperation::resetQueueForTesting();
        service.stop();
        ErrorHandler::resetSharedInstanceForTesting();
        EngineFixture::TearDown();
    }

    void record(const QStringList &names)
    {
        // Recording begins with this call and covers just the names given; anything posted earlier
        // is not in the list.
        for (const QString &name : names)
            NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const Notification &n) { posted.append(n); });
    }

    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QList<Notification> postedNamed(const QString &name) const
    {
        // Matches keep the order in which they were posted.
        QList<Notification> result;
        for (const Notification &n : posted)
            if (n.name == name)
                result.append(n);
        return result;
    }

    static FakeService::Reply xmlReply(const QByteArray &inner, int delayMs = 0)
    {
        FakeService::Reply reply;
        // The inner bytes go in unescaped, so the caller has to pass well-formed XML; an empty
        // value gives an empty response element.
        reply.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><response>" + inner + "</response>";
        reply.delayMs = delayMs;
        return reply;
    }

    TrustedAuthority authority;
    FakeService service;
    QList<Notification> posted;
};
