#pragma once

#include "tests/shell/ShellFixture.h"

#include "Classes/app/ApplicationHooks.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/settings/SettingsOperationHooks.h"
#include "Classes/shell/sync/SettingsInitializerHooks.h"
#include "Classes/store/sharing/SocialPoster.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/localservice/LocalService.h"

#include <QCoreApplication>

// The client's settings operations against the local service that ./run.sh starts, through the
// real request path and the application's bindings. The network queue is suspended, so the
// operations a test runs run where it calls them and what they queue waits; startAs() starts the
// service and signs this device in as one of its accounts.
class LocalAccountFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        markLaunchedBefore();
        NetworkOperation::resetQueueForTesting();
        NetworkOperation::queue().setSuspended(true);
        ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(true), 0);
    }

    void TearDown() override
    {
        service.stop();
        NetworkOperation::queue().setSuspended(false);
        NetworkOperation::resetQueueForTesting();
        // What bindApplicationHooks() set.
        EngineHooks::setShared(nullptr);
        RetrieverHooks::setShared(nullptr);
        ScreenHooks::setShared(nullptr);
        SettingsInitializerHooks::setShared(nullptr);
        SocialPoster::setShared(nullptr);
        SettingsOperationHooks::setShared(nullptr);
        ShellFixture::TearDown();
    }

    void startAs(const QString &number, const QString &token)
    {
        ASSERT_TRUE(service.start(authority.serverIdentity()));
        Settings &settings = Settings::sharedInstance();
        settings.setDefaultServer(u"127.0.0.1:%1"_s.arg(service.port()));
        settings.setDefaultApplicationPath(u"RestWeb"_s);
        settings.setTeravoxPhoneNumber(number);
        settings.setTeravoxAuthToken(token);
        settings.setEncodedPushNotificationToken(u"push-token"_s);
        ApiRequest::setDefaultParameter(Settings::kPushNotificationTokenKey, u"push-token"_s);
        ApiRequest::setDefaultParameter(Settings::kTeravoxPhoneNumberKey, number);
        ApiRequest::setDefaultParameter(Settings::kTeravoxAuthTokenKey, token);
        bindApplicationHooks();
    }

    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    TrustedAuthority authority;
    LocalService service;
};
