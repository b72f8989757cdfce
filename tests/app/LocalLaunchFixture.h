#pragma once

#include "Classes/app/AppDelegate.h"
#include "Classes/app/ApplicationHooks.h"
#include "Classes/app/ApplicationLaunchComponents.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/screens/KolvoController.h"
#include "Classes/shell/settings/SettingsOperationHooks.h"
#include "Classes/shell/sync/SettingsInitializerHooks.h"
#include "Classes/store/sharing/SocialPoster.h"
#include "platform/services/WebSocketPushService.h"
#include "platform/ui/PlatformUi.h"
#include "tests/app/OtherDevice.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/TempEnvironment.h"
#include "tests/support/TrustedAuthority.h"
#include "tests/ui/MouseEvents.h"
#include "tools/localservice/LocalPush.h"
#include "tools/localservice/LocalService.h"

#include <gtest/gtest.h>

// The application's real launch against the local service: the push channel, the start-up gate,
// the network queue, the store and the screens are all real, and so is TLS: the service serves
// HTTPS and WSS with a certificate from an authority that the process trusts as the application
// does ./run.sh's. A test adds the service's accounts,
// then calls startLaunch(); it tears down the same way whatever it opened.
class LocalLaunchFixture : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        resetScreens();
        NetworkOperation::resetQueueForTesting();
        Retriever::setInitialServerMessageId(0);
    }

    // Starts the service and makes the application delegate over its push channel. With a number,
    // the device is paired with that account already; without, it starts as a new device.
    void startLaunch(const QString &deviceId, const QString &number = {},
                     const QString &authToken = {})
    {
        ASSERT_TRUE(service.start(authority.serverIdentity()));
        Settings &settings = Settings::sharedInstance();
        settings.setDefaultServer(u"127.0.0.1:%1"_s.arg(service.port()));
        settings.setDefaultApplicationPath(u"RestWeb"_s);
        if (!number.isEmpty()) {
            settings.setTeravoxPhoneNumber(number);
            settings.setTeravoxAuthToken(authToken);
            settings.setTAndCAccepted(true);
        }

        bindApplicationHooks();
        WebSocketPushService::Options options;
        options.url = pushEndpoint(QUrl(service.push().url()));
        options.deviceId = deviceId;
        push = std::make_unique<WebSocketPushService>(options);
        delegate = std::make_unique<AppDelegate>(push.get(),
                                                 std::make_shared<ApplicationLaunchComponents>());
        KolvoController::setApplicationDelegate(delegate.get());
    }

    // Launches and waits until start-up's first receive has tied the push token to `number` and
    // the queue is idle, so that the next message can only come by push.
    void launchUntilPaired(const QString &number)
    {
        ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());
        Settings &settings = Settings::sharedInstance();
        ASSERT_TRUE(
            waitUntil([&] { return !settings.encodedPushNotificationToken().isEmpty(); }, 15000));
        ASSERT_TRUE(waitUntil([&] { return delegate->startupComplete(); }));
        const QString token = settings.encodedPushNotificationToken();
        ASSERT_TRUE(waitUntil([&] { return service.push().accountOfToken(token) == number; }));
        ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
    }

    void TearDown() override
    {
        NetworkOperation::queue().cancelAllOperations();
        waitUntil([] { return NetworkOperation::queue().operationCount() == 0; });
        resetScreens();
        KolvoController::setApplicationDelegate(nullptr);
        delegate.reset();
        push.reset();
        service.stop();
        NetworkOperation::resetQueueForTesting();
        EngineHooks::setShared(nullptr);
        RetrieverHooks::setShared(nullptr);
        ScreenHooks::setShared(nullptr);
        SettingsInitializerHooks::setShared(nullptr);
        SocialPoster::setShared(nullptr);
        SettingsOperationHooks::setShared(nullptr);
        Retriever::setInitialServerMessageId(0);
        ErrorHandler::resetSharedInstanceForTesting();
        // The launch made the inbox model; its rebuilds must not outlive the data folder.
        HeaderDataSource::resetSharedInstanceForTesting();
        resetSharedState();
        EngineFixture::TearDown();
    }

    // The two accounts most tests use: this device's, and a friend's who writes from another
    // device.
    const QString kMe = u"+15550001111"_s;
    const QString kMyToken = u"my-token"_s;
    const QString kFriend = u"+15552223333"_s;
    const QString kFriendToken = u"friend-token"_s;

    void addMeAndFriend()
    {
        service.addAccount({kMe, kMyToken, {}});
        service.addAccount({kFriend, kFriendToken, {}});
    }

    // The friend's message to this device, through the service; answers the service's reply.
    QByteArray sendFromFriend(const QString &text)
    {
        return sendFromOtherDevice(service, kFriend, kFriendToken, kMe, text);
    }

    // A finger on the middle of a visible control.
    static void tap(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isVisible()) << widget->metaObject()->className();
        const QPoint middle = widget->rect().center();
        pressMouse(widget, middle);
        releaseMouse(widget, middle);
    }

    // The screen of class T shown modally, directly or on top of a modal navigation, at any depth.
    template <typename T> static T *modalScreen()
    {
        ViewController *shown = Navigator::sharedInstance().modalViewController();
        while (shown) {
            if (auto *screen = qobject_cast<T *>(shown))
                return screen;
            if (auto *navigation = qobject_cast<NavigationController *>(shown)) {
                ViewController *top = navigation->topViewController();
                if (auto *screen = qobject_cast<T *>(top))
                    return screen;
                if (top && top->modalViewController()) {
                    shown = top->modalViewController();
                    continue;
                }
            }
            shown = shown->modalViewController();
        }
        return nullptr;
    }

    // Where the application's push channel connects, given the service's push endpoint (a test
    // may put a relay in between).
    virtual QUrl pushEndpoint(const QUrl &servicePushUrl) const { return servicePushUrl; }

    // What a test set up beyond the launch, forgotten once nothing runs any more and before the
    // data folder goes.
    virtual void resetSharedState() {}

    TrustedAuthority authority;
    LocalService service;
    std::unique_ptr<WebSocketPushService> push;
    std::unique_ptr<AppDelegate> delegate;
};
