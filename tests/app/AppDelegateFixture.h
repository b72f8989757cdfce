#pragma once

#include "tests/shell/ScreenFixture.h"

#include "Classes/app/AppDelegate.h"
#include "Classes/app/ApplicationHooks.h"
#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/MessageDeleter.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/ReversePhoneLookup.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/screens/KolvoController.h"
#include "Classes/shell/sync/DataLogger.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/services/PushNotificationService.h"
#include "platform/ui/navigation/ScreenRegistration.h"

#include <QCoreApplication>

// Screens standing in for the application's own, registered under the patterns the delegate
// opens. Moc runs on this header through AppDelegateFixture.cpp.
class TestInboxScreen : public ViewController
{
    Q_OBJECT
};
class TestThreadScreen : public ViewController
{
    Q_OBJECT
};
class TestUploaderScreen : public ViewController
{
    Q_OBJECT
};
class TestReliabilityScreen : public ViewController
{
    Q_OBJECT
};
class TestSettingsScreen : public ViewController
{
    Q_OBJECT
};
// Derives from KolvoController because the delegate hands its modal screens out as that type.
class TestWelcomeScreen : public KolvoController
{
    Q_OBJECT
};
class TestWelcomeSubScreen : public TestWelcomeScreen
{
    Q_OBJECT
};
class TestTermsScreen : public KolvoController
{
    Q_OBJECT
};
class TestComposeScreen : public KolvoController
{
    Q_OBJECT
};

// Records what the delegate asks of the later screens and the inbox model.
class RecordingComponents : public LaunchComponents
{
public:
    void restoreInbox(bool deleteAfterRestore) override
    {
        calls << (deleteAfterRestore ? u"restore+delete"_s : u"restore"_s);
    }
    void loadInboxFromDb() override { calls << u"loadFromDb"_s; }
    // Queries such as this one leave no entry in calls, so tests can compare the whole list with
    // the actions they expect.
    int inboxUnfilteredCount() const override { return unfilteredCount; }
    void saveInbox() override { calls << u"save"_s; }
    ScreenClasses screenClasses() const override
    {
        // TestWelcomeSubScreen is not among the classes handed to the delegate; the exact-class
        // test depends on that.
        return ScreenClasses()
            .withWelcomeScreen<TestWelcomeScreen>()
            .withTermsScreen<TestTermsScreen>()
            .withContactUploaderScreen<TestUploaderScreen>()
            .withPushReliabilityScreen<TestReliabilityScreen>()
            .withThreadScreen<TestThreadScreen>()
            .withComposeScreen<TestComposeScreen>();
    }
    void welcomeDidGetAuthToken(ViewController *, const QString &authToken,
                                const QString &publicToken) override
    {
        // Both tokens go into one entry: "a" and "b" are kept as "a/b".
        authTokens << authToken + u"/"_s + publicToken;
    }
    void pushReliabilityProcessMessage(ViewController *, const QVariantMap &payload) override
    {
        reliabilityPayloads << payload;
    }
    bool termsAccepted(ViewController *) const override { return termsAcceptedFlag; }
    void createAdManager() override { calls << u"adManager"_s; }
    void trackLocation(bool share) override
    {
        calls << (share ? u"trackLocation:yes"_s : u"trackLocation:no"_s);
    }
    void queueSettingsInitializer() override { calls << u"settingsInitializer"_s; }

    int unfilteredCount = 0;
    bool termsAcceptedFlag = true;
    // Several methods append to this one list, so it also shows the order of calls across them,
    // for example "restore+delete" before "loadFromDb".
    QStringList calls;
    QStringList authTokens;
    QVariantList reliabilityPayloads;
};

// A push channel the test drives: it records registrations and emits what the test says.
class TestPushService : public PushNotificationService
{
public:
    // The mask is stored and nothing else happens; a token arrives when a test emits the
    // registered signal itself.
    void registerForRemoteNotifications(int typeMask) override { registrations << typeMask; }
    bool remoteNotificationsEnabled() const override { return enabled; }
    QList<int> registrations;
    bool enabled = true;
};

// A chat service that counts what the pushes make it do instead of sending requests.
class PushCountingChatService : public ChatService
{
public:
    using ChatService::ChatService;
    void connect() override {}
    void reconnect() override { ++reconnects; }
    void remove() override { ++removes; }
    void getFilteredRoster() override { ++rosterFetches; }
    int reconnects = 0;
    int removes = 0;
    int rosterFetches = 0;
};

// The delegate over the real settings, database, navigator and network queue. The queue is
// suspended, so queued operations stay visible and nothing reaches a server; time moves only
// through the manual scheduler and clock.
class AppDelegateFixture : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        markLaunchedBefore();
        clock = std::make_shared<ManualClock>();
        Clock::setCurrent(clock);
        // The scheduler is built on the manual clock, so the clock must exist first. Both are
        // installed before the delegate is created, which puts the delegate's time-outs under the
        // test's control.
        scheduler = std::make_shared<ManualScheduler>(clock);
        Scheduler::setShared(scheduler);
        NetworkOperation::resetQueueForTesting();
        // Suspension follows the reset so that it applies to the queue the test will use.
        NetworkOperation::queue().setSuspended(true);
        ChatServiceManager::resetSharedInstanceForTesting();
        ErrorHandler::resetSharedInstanceForTesting();
        ReversePhoneLookup::resetForTesting();
        // This id is static and would otherwise carry over from one test to the next.
        Retriever::setInitialServerMessageId(0);
        mapTestScreens();
        components = std::make_shared<RecordingComponents>();
        delegate = std::make_unique<AppDelegate>(&push, components);
        // KolvoController is told about the delegate separately, so a test that replaces the
        // delegate and closes such screens has to repeat this call.
        KolvoController::setApplicationDelegate(delegate.get());
    }

    void TearDown() override
    {
        // Cancelling comes before the queue is released; in the other order, operations left by
        // the test could start to run.
        NetworkOperation::queue().cancelAllOperations();
        NetworkOperation::queue().setSuspended(false);
        // The delegate goes while the manual scheduler and clock are still installed. If a test
        // has already reset it, this does nothing.
        delegate.reset();
        NetworkOperation::resetQueueForTesting();
        EngineHooks::setShared(nullptr);
        RetrieverHooks::setShared(nullptr);
        ScreenHooks::setShared(nullptr);
        Retriever::setInitialServerMessageId(0);
        ChatServiceManager::resetSharedInstanceForTesting();
        ErrorHandler::resetSharedInstanceForTesting();
        ReversePhoneLookup::resetForTesting();
        // Deletions and events left over from the steps above are delivered before the shared
        // scheduler and clock are swapped back.
        drainEvents();
        Scheduler::resetShared();
        Clock::resetCurrent();
        ScreenFixture::TearDown();
    }

    void mapTestScreens();

    static void drainEvents()
    {
        // Handling one event may post another or schedule a deletion, so several rounds are run.
        // Deferred deletions are sent explicitly because processEvents does not deliver them when
        // no event loop is running. A chain that needs more than five rounds is not finished on
        // return.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The queued operations by kind, in queue order ("Retriever", "Sender", ...).
    static QStringList queuedKinds();

    // Fills in the four values the start-up gate looks at. With the default argument the gate's
    // state is 0; with withTerms false it is 3, since just the terms are missing.
    static void pair(bool withTerms = true)
    {
        Settings &settings = Settings::sharedInstance();
        settings.setEncodedPushNotificationToken(u"AB01"_s);
        settings.setTeravoxAuthToken(u"auth-1"_s);
        settings.setTeravoxPhoneNumber(u"15551230000"_s);
        settings.setTAndCAccepted(withTerms);
    }

    QString topClass() const;
    KolvoController *presentModal(const QString &url);

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<ManualScheduler> scheduler;
    std::shared_ptr<RecordingComponents> components;
    // The delegate receives the address of this object, so it is declared before the delegate and
    // is destroyed after it.
    TestPushService push;
    std::unique_ptr<AppDelegate> delegate;
};
