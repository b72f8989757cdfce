/*
 * Exercises the start-up gate, which picks the next step from the stored credentials, and the
 * delegate's reactions to becoming active, going to the background and terminating. Tests put
 * values into Settings, call the delegate or close a screen, and then look at the top screen, the
 * names of the queued operations and the recorded component calls. Settings, navigator and queue
 * are shared by the whole process, so tests that loop over cases reset what the previous case
 * changed. Because the queue is suspended, an operation stays listed until something cancels it.
 */
#include "AppDelegateFixture.h"

#include "Classes/shell/store/Database.h"
#include "platform/ui/navigation/Navigator.h"
#include "tests/support/Screenshots.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTest>

class AppDelegateGateTest : public AppDelegateFixture
{
};

// The gate reports the first gap in a fixed order: push token 1, auth token 2, number or terms 3,
// and 0 when nothing is missing. The row with all four missing gives 1, and the one with just a
// push token gives 2, which shows that the earlier gap wins.
TEST_F(AppDelegateGateTest, StateFollowsTheFirstMissingCredential)
{
    struct Case
    {
        bool pushToken;
        bool authToken;
        bool number;
        bool terms;
        int state;
    };
    const Case cases[] = {
        {false, true, true, true, 1}, {false, false, false, false, 1},
        {true, false, true, true, 2}, {true, false, false, false, 2},
        {true, true, false, true, 3}, {true, true, true, false, 3},
        {true, true, true, true, 0},
    };
    for (const Case &c : cases) {
        // Fresh settings keep one row's values out of the next. The delegate stays the same, so
        // the loop also shows that the state is worked out from the current settings at each call.
        Settings::resetSharedInstanceForTesting();
        Settings &settings = Settings::sharedInstance();
        settings.setEncodedPushNotificationToken(c.pushToken ? u""_s : QString());
        settings.setTeravoxAuthToken(c.authToken ? u"auth"_s : QString());
        settings.setTeravoxPhoneNumber(c.number ? u"15551230000"_s : QString());
        settings.setTAndCAccepted(c.terms);
        EXPECT_EQ(delegate->evaluateStartupState(), c.state)
            << c.pushToken << c.authToken << c.number << c.terms;
    }
}

TEST_F(AppDelegateGateTest, EachStepDoesItsOwnAction)
{
    shownWindow();
    // The inbox is opened first so that the modal screens below have a screen to appear over.
    Navigator::sharedInstance().openURL(u"tt://header"_s);
    // 1: a token request with its time-out.
    EXPECT_TRUE(delegate->executeStartupStep(1));
    EXPECT_EQ(push.registrations, QList<int>{0xFF});
    // The one pending timer that belongs to the delegate is the time-out for the token request.
    // Manual time does not advance here, so it cannot fire during the test.
    EXPECT_EQ(scheduler->pendingCount(delegate.get()), 1);
    EXPECT_TRUE(queuedKinds().isEmpty());

    // 2, 3 and others: the welcome screen, shown modally in place of another modal screen;
    // a welcome screen already open stays as it is.
    ASSERT_NE(presentModal(u"tt://compose/ann"_s), nullptr);
    KolvoController *welcome = nullptr;
    // 7 lies outside the states 0 to 3 the gate test expects, and so covers the fallback. The
    // first pass replaces the compose screen and remembers the welcome screen; the passes for 3
    // and 7 must find that same object, not a new one.
    for (int state : {2, 3, 7}) {
        EXPECT_TRUE(delegate->executeStartupStep(state));
        drainEvents();
        EXPECT_EQ(topClass(), u"TestWelcomeScreen"_s) << state;
        if (!welcome)
            welcome = delegate->currentWelcomeViewController();
        ASSERT_NE(welcome, nullptr);
        EXPECT_EQ(delegate->currentWelcomeViewController(), welcome) << state;
    }
    // Asking for credentials must not start any network work, and start-up must still count as
    // incomplete.
    EXPECT_TRUE(queuedKinds().isEmpty());
    EXPECT_FALSE(delegate->startupComplete());
}

TEST_F(AppDelegateGateTest, StartUpQueuesTheSyncAndStartsServices)
{
    shownWindow();
    pair();
    Settings::sharedInstance().setLastServerMessageId(77);
    Settings::sharedInstance().setShareMyLocation(true);
    // A non-empty inbox is what keeps the last message id at 77 below; with a count of 0, start-up
    // sets it back to 0, as the next test shows.
    components->unfilteredCount = 3;
    delegate->executeStartupStep(0);
    // The order matters as well as the kinds: receiving is queued before sending, and deleting
    // comes last.
    EXPECT_EQ(queuedKinds(), (QStringList{u"Retriever"_s, u"Sender"_s, u"MessageDeleter"_s}));
    EXPECT_EQ(topClass(), u"TestInboxScreen"_s);
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 77);
    // The whole list is compared, so an unexpected save or reload of the inbox during start-up
    // would fail here.
    EXPECT_EQ(components->calls, (QStringList{u"adManager"_s, u"trackLocation:yes"_s}));
    EXPECT_TRUE(delegate->startupComplete());
}

TEST_F(AppDelegateGateTest, StartUpWithAnEmptyInboxFetchesTheWholeHistoryAndKeepsAThreadOnTop)
{
    shownWindow();
    pair();
    // The stored id 77 contradicts the empty inbox set up next. Start-up resolves this by going
    // back to 0, so that messages up to 77 are fetched again.
    Settings::sharedInstance().setLastServerMessageId(77);
    components->unfilteredCount = 0;
    Navigator::sharedInstance().openURL(u"tt://thread/5"_s);
    drainEvents();
    ASSERT_EQ(topClass(), u"TestThreadScreen"_s);
    // startUp is called directly, past the gate. The thread opened before it must stay on top and
    // not be covered by the inbox.
    delegate->startUp();
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 0);
    EXPECT_EQ(topClass(), u"TestThreadScreen"_s);
}

TEST_F(AppDelegateGateTest, BecomingActiveQueuesOnlyWhenReadyAndNoFullScreenModalIsOnTop)
{
    struct Case
    {
        QString openFirst; // empty: the inbox only
        bool paired;
        QStringList queued;
    };
    const QStringList receiveAndSend{u"Retriever"_s, u"Sender"_s};
    // Being modal is not enough to hold back the sync: compose is registered as modal and still
    // gets both operations, while the welcome and terms screens block them. The last row has no
    // blocking screen and queues nothing because the credentials are missing.
    const Case cases[] = {
        {{}, true, receiveAndSend},
        {u"tt://settings"_s, true, receiveAndSend},
        {u"tt://compose/ann"_s, true, receiveAndSend},
        {u"tt://welcome"_s, true, {}},
        {u"tt://termsAndConditions"_s, true, {}},
        {{}, false, {}},
    };
    shownWindow();
    for (const Case &c : cases) {
        resetScreens();
        // The test screens are registered again after the reset, before any of their URLs is
        // opened.
        mapTestScreens();
        shownWindow();
        // The suspended queue still holds the operations of the previous row, which would
        // otherwise be counted again.
        NetworkOperation::queue().cancelAllOperations();
        Settings::resetSharedInstanceForTesting();
        if (c.paired)
            pair();
        Navigator::sharedInstance().openURL(u"tt://header"_s);
        if (!c.openFirst.isEmpty())
            Navigator::sharedInstance().openURL(c.openFirst);
        drainEvents();
        delegate->applicationDidBecomeActive();
        EXPECT_EQ(queuedKinds(), c.queued) << c.openFirst.toStdString() << c.paired;
        // The delegate counts as active in every row, including those where nothing was queued.
        EXPECT_TRUE(delegate->appIsActive());
    }
}

TEST_F(AppDelegateGateTest, BecomingActiveAsksForADueSettingsInitialisation)
{
    shownWindow();
    pair();
    bindLaunchHooks(delegate.get());
    // An old client version makes the initialisation due. The assertion that follows confirms this
    // first, so a later failure points to the delegate and not to the setup.
    Settings::sharedInstance().setLastInitializedClientVersion(u"0.0"_s);
    ASSERT_TRUE(Settings::sharedInstance().needInitializeSettingsRequest());
    delegate->applicationDidBecomeActive();
    drainEvents();
    // The request may be made more than once, so this asks for at least one.
    EXPECT_GE(components->calls.count(u"settingsInitializer"_s), 1);
}

TEST_F(AppDelegateGateTest, JustWokeUpWhileInactiveAndForOneSecondAfterBecomingActive)
{
    // Before the first activation the delegate already counts as just woken. After it, 0.5 s is
    // still inside the second and 0.5 + 0.6 = 1.1 s is past it; resigning makes the answer true
    // again without any time passing.
    EXPECT_TRUE(delegate->justWokeUp());
    delegate->applicationDidBecomeActive();
    clock->advance(0.5);
    EXPECT_TRUE(delegate->justWokeUp());
    clock->advance(0.6);
    EXPECT_FALSE(delegate->justWokeUp());
    delegate->applicationWillResignActive();
    EXPECT_TRUE(delegate->justWokeUp());
}

TEST_F(AppDelegateGateTest, ClosingTheWelcomeScreenRunsTheGateNotStartUp)
{
    shownWindow();
    struct Case
    {
        bool authToken;
        bool terms;
        bool startsUp;
    };
    // A number and a token alone never start the application: the auth token and the terms
    // are checked too, and the welcome screen comes back.
    const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case &c : cases) {
        resetScreens();
        mapTestScreens();
        shownWindow();
        NetworkOperation::queue().cancelAllOperations();
        Settings::resetSharedInstanceForTesting();
        Settings &settings = Settings::sharedInstance();
        settings.setEncodedPushNotificationToken(u"AB"_s);
        settings.setTeravoxPhoneNumber(u"15551230000"_s);
        settings.setTeravoxAuthToken(c.authToken ? u"auth"_s : QString());
        settings.setTAndCAccepted(c.terms);
        // A delegate that has completed start-up would hide the result of the next row, so each
        // row gets a new one. KolvoController must then be pointed at it, because the assignment
        // destroys the old delegate.
        delegate = std::make_unique<AppDelegate>(&push, components);
        KolvoController::setApplicationDelegate(delegate.get());
        Navigator::sharedInstance().openURL(u"tt://header"_s);
        KolvoController *welcome = presentModal(u"tt://welcome"_s);
        ASSERT_NE(welcome, nullptr);
        // Closing the screen is the trigger under test; nothing here calls the gate directly.
        welcome->dismiss();
        drainEvents();
        EXPECT_EQ(delegate->startupComplete(), c.startsUp) << c.authToken << c.terms;
        // The two outcomes exclude each other: either start-up completed, or a welcome screen is
        // on top again.
        EXPECT_EQ(topClass() == u"TestWelcomeScreen"_s, !c.startsUp) << c.authToken << c.terms;
        // The push token has to reach the request defaults in all three rows, also where start-up
        // was held back.
        EXPECT_EQ(ApiRequest::defaultParameters().value(Settings::kPushNotificationTokenKey),
                  u"AB"_s);
    }
}

TEST_F(AppDelegateGateTest, ClosingTheWelcomeScreenWhileItSlidesAwayStillRunsTheGate)
{
    // The gate runs after the close; with the real slide-out the closing screen is still the
    // modal one then, and the gate must not take it for a welcome screen that is still asking.
    Animation::setDurationsDisabled(false);
    struct Case
    {
        bool authToken;
        bool terms;
        bool startsUp;
    };
    const Case cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case &c : cases) {
        resetScreens();
        mapTestScreens();
        shownWindow();
        NetworkOperation::queue().cancelAllOperations();
        Settings::resetSharedInstanceForTesting();
        Settings &settings = Settings::sharedInstance();
        settings.setEncodedPushNotificationToken(u"AB"_s);
        settings.setTeravoxPhoneNumber(u"15551230000"_s);
        settings.setTeravoxAuthToken(c.authToken ? u"auth"_s : QString());
        settings.setTAndCAccepted(c.terms);
        delegate = std::make_unique<AppDelegate>(&push, components);
        KolvoController::setApplicationDelegate(delegate.get());
        Navigator::sharedInstance().openURL(u"tt://header"_s);
        Navigator::sharedInstance().openURL(u"tt://welcome"_s);
        // A QPointer becomes null once the screen is deleted. A new welcome screen that happens to
        // get the old address is therefore not mistaken for the closed one.
        QPointer<KolvoController> welcome;
        QElapsedTimer presenting;
        presenting.start();
        // The screen may appear some time after openURL, so events are pumped until the delegate
        // reports it or two seconds have gone by; the assertion after the loop catches the second
        // case.
        while (!welcome && presenting.elapsed() < 2000) {
            drainEvents();
            welcome = delegate->currentWelcomeViewController();
        }
        ASSERT_NE(welcome, nullptr);
        // Let the slide-in end before closing.
        QTest::qWait(int(Animation::defaultDuration * 1000) + 200);
        welcome->dismiss();

        // Within a few slide durations the gate has either started the application or put a
        // new welcome screen up.
        QElapsedTimer waited;
        waited.start();
        // The closing screen may still be reported while it slides out, so finding a welcome
        // screen is not enough: it has to be a different one, unless start-up has completed.
        const auto settled = [&] {
            KolvoController *current = delegate->currentWelcomeViewController();
            return delegate->startupComplete() || (current && current != welcome.data());
        };
        // Running out of time ends the loop without a failure of its own; the expectations below
        // then report what is missing.
        while (!settled() && waited.elapsed() < 3000)
            QTest::qWait(20);
        EXPECT_EQ(delegate->startupComplete(), c.startsUp) << c.authToken << c.terms;
        KolvoController *current = delegate->currentWelcomeViewController();
        // Where start-up succeeds, this accepts either no welcome screen or the old one still on
        // its way out.
        EXPECT_EQ(current != nullptr && current != welcome.data(), !c.startsUp)
            << c.authToken << c.terms;
        // The two digits are the auth token and terms flags, so the row {false, true, false} is
        // saved with the ending "-01".
        saveScreenshot(
            Application::sharedInstance().window().grab().toImage(),
            u"gate-after-animated-welcome-close-%1%2"_s.arg(int(c.authToken)).arg(int(c.terms)));
    }
}

TEST_F(AppDelegateGateTest, TermsScreenClosesOnlyOnceAccepted)
{
    shownWindow();
    Navigator::sharedInstance().openURL(u"tt://header"_s);
    KolvoController *terms = presentModal(u"tt://termsAndConditions"_s);
    ASSERT_NE(terms, nullptr);
    components->termsAcceptedFlag = false;
    // The delegate's answer is checked first, then its effect: dismiss() is called while the terms
    // are not accepted and the same screen must still be up. Setting the flag alone does not close
    // the screen; it takes the second dismiss().
    EXPECT_FALSE(delegate->shouldDismissKolvoController(terms));
    terms->dismiss();
    drainEvents();
    EXPECT_EQ(delegate->currentModalKolvoController(), terms);
    components->termsAcceptedFlag = true;
    terms->dismiss();
    drainEvents();
    EXPECT_EQ(delegate->currentModalKolvoController(), nullptr);
}

TEST_F(AppDelegateGateTest, WelcomeIsFoundOnlyByItsExactClass)
{
    shownWindow();
    Navigator::sharedInstance().openURL(u"tt://header"_s);
    KolvoController *sub = presentModal(u"tt://welcomeSub"_s);
    ASSERT_NE(sub, nullptr);
    // The screen is found as the current modal one, so the null result below comes from the class
    // comparison and not from a screen that failed to open.
    EXPECT_EQ(delegate->currentModalKolvoController(), sub);
    EXPECT_EQ(delegate->currentWelcomeViewController(), nullptr);
}

TEST_F(AppDelegateGateTest, BackgroundSavesAndTheExpiryCancelsTheQueueAndEndsTheTaskOnce)
{
    shownWindow();
    pair();
    // An operation queued beforehand lets the test see that the expiry clears the whole queue and
    // not just the upload started by going to the background.
    Retriever::retriever()->addToQueue();
    delegate->applicationDidEnterBackground();
    EXPECT_EQ(components->calls, QStringList{u"save"_s});
    const quint32 task = delegate->backgroundTaskIdentifier();
    EXPECT_NE(task, AppDelegate::kInvalidBackgroundTask);
    // A second background while the task runs starts no other.
    delegate->applicationDidEnterBackground();
    EXPECT_EQ(delegate->backgroundTaskIdentifier(), task);

    // The worker queued the upload and waits on the (suspended) queue until the expiry.
    for (int i = 0; i < 200 && !queuedKinds().contains(u"SettingsUpdater:background"_s); ++i)
        QThread::msleep(10);
    // The loop above gives the worker up to 200 × 10 ms, or two seconds, to queue its upload. The
    // earlier Retriever keeps its place in front.
    EXPECT_EQ(queuedKinds(), (QStringList{u"Retriever"_s, u"SettingsUpdater:background"_s}));
    // Moving manual time by the full lifetime triggers the expiry at once, so the results can be
    // read without draining events.
    scheduler->advance(AppDelegate::kBackgroundTaskLifetime);
    EXPECT_EQ(delegate->backgroundTaskIdentifier(), AppDelegate::kInvalidBackgroundTask);
    EXPECT_EQ(NetworkOperation::queue().operationCount(), 0);
    // The worker's own end comes later and finds the task already ended.
    for (int i = 0; i < 50; ++i) {
        // Fifty rounds with a 5 ms pause leave at least 250 ms for the worker's completion to
        // arrive. It must neither bring the identifier back nor end the task again.
        drainEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(delegate->backgroundTaskIdentifier(), AppDelegate::kInvalidBackgroundTask);
}

TEST_F(AppDelegateGateTest, TerminationWaitsBrieflyThenCancelsWhatIsLeft)
{
    shownWindow();
    // The suspended queue cannot empty by itself, so termination uses up its whole drain limit; a
    // small one keeps the test short.
    delegate->setTerminationDrainLimit(0.3);
    Retriever::retriever()->addToQueue();
    delegate->applicationWillTerminate();
    // The Retriever never ran, so an empty queue means that it was cancelled.
    EXPECT_EQ(NetworkOperation::queue().operationCount(), 0);
    EXPECT_EQ(components->calls, QStringList{u"save"_s});
}
