/*
 * Drives the application delegate with push signals and outside links, then checks what it leaves
 * behind: stored settings, queued network operations, visible alerts, the top screen and the state
 * of the chat services. Each test starts with a shown window and the inbox on top, so a link or
 * push that must do nothing is recognised by the inbox still being there. Settings, navigator and
 * service manager are shared objects, which is why the table tests clear their leftovers between
 * rows. Timed behaviour is reached by advancing the scheduler or clock by hand, and drainEvents
 * comes before checks of screens that open later.
 */
#include "AppDelegateFixture.h"

#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/Navigator.h"

class AppDelegatePushTest : public AppDelegateFixture
{
protected:
    void SetUp() override
    {
        AppDelegateFixture::SetUp();
        shownWindow();
        Navigator::sharedInstance().openURL(u"tt://header"_s);
        drainEvents();
    }

    // The service is both registered with the shared manager and returned, so a test can read
    // counters such as reconnects and rosterFetches after the delegate has reached the same object
    // by its id. The id is passed as text, 7 as "7".
    std::shared_ptr<PushCountingChatService> addService(int id, const QString &name)
    {
        auto service = std::make_shared<PushCountingChatService>(
            QVariantMap{{u"id"_s, QString::number(id)}, {u"name"_s, name}});
        ChatServiceManager::sharedInstance().addChatService(service);
        return service;
    }

    static QStringList alertTexts()
    {
        QStringList texts;
        for (AlertView *alert : AlertView::visibleAlerts())
            texts << alert->message();
        return texts;
    }

    // Builds the value that belongs under "aps", not the whole payload: {body: hi} becomes {alert:
    // {body: hi}}, and the caller adds the outer key.
    static QVariantMap alertDictionary(const QVariantMap &alert) { return {{u"alert"_s, alert}}; }
};

TEST_F(AppDelegatePushTest, TokensAreEncodedAsUpperCaseHex)
{
    // Each byte gives two digits and leading zeros stay, so the five bytes 00 ab 7f 10 ff become
    // ten characters.
    EXPECT_EQ(AppDelegate::encodePushToken(QByteArray::fromHex("00ab7f10ff")), u"00AB7F10FF"_s);
    const QString empty = AppDelegate::encodePushToken(QByteArray());
    EXPECT_TRUE(empty.isEmpty());
    // An empty token must not encode to a null string, because the tests below store a null
    // QString to say that no token has come.
    EXPECT_FALSE(empty.isNull());
}

TEST_F(AppDelegatePushTest, ATokenIsStoredReconnectsServicesAndRunsTheGate)
{
    auto chat = addService(7, u"Chat"_s);
    pair();
    // The null string takes away a stored token, so what is read back below can only come from the
    // signal.
    Settings::sharedInstance().setEncodedPushNotificationToken(QString());
    delegate->requestPushNotificationToken();
    Q_EMIT push.registered(QByteArray::fromHex("0a0b"));
    drainEvents();
    EXPECT_EQ(Settings::sharedInstance().encodedPushNotificationToken(), u"0A0B"_s);
    EXPECT_EQ(ApiRequest::defaultParameters().value(u"push_notification_token"_s), u"0A0B"_s);
    // Only a lower bound: further reconnects of the service are accepted, none at all is not.
    EXPECT_GE(chat->reconnects, 1);
    EXPECT_TRUE(delegate->startupComplete());
    // The request leaves a timed retry behind. Nothing may stay scheduled for the delegate after
    // the token, or it would ask again thirty seconds later.
    EXPECT_EQ(scheduler->pendingCount(delegate.get()), 0);

    // A re-delivered empty token still counts as present.
    Q_EMIT push.registered(QByteArray());
    // State 0 means nothing is waited for, whereas a paired device with a null token yields 1.
    EXPECT_EQ(delegate->evaluateStartupState(), 0);
}

TEST_F(AppDelegatePushTest, AMissingTokenIsAskedForEveryThirtySecondsWithOneAlertOnScreen)
{
    // The count is compared as a difference, so whatever the fixture left in it does not matter.
    const int runsBefore = Settings::sharedInstance().runCount();
    delegate->requestPushNotificationToken();
    // Just short of the period: the first request stands alone and no alert is up. The next 0.1
    // brings the total to 30.0 and triggers the first retry.
    scheduler->advance(29.9);
    EXPECT_EQ(push.registrations.size(), 1);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());

    scheduler->advance(0.1);
    EXPECT_EQ(push.registrations.size(), 2);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(Settings::sharedInstance().lastQZError(), u"TIMEOUT"_s);
    EXPECT_EQ(Settings::sharedInstance().lastAction(), u"requestPushNotificationToken"_s);
    EXPECT_EQ(queuedKinds(), QStringList{u"DataLogger"_s});

    // Two more periods pass, at 60 and 90 seconds, so the registrations go from 2 to 4 while the
    // alert count stays at 1.
    scheduler->advance(60.0);
    EXPECT_EQ(push.registrations.size(), 4);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1);
    // The run count rises with each request: the first one plus the retries at 30, 60 and 90
    // seconds make 4.
    EXPECT_EQ(Settings::sharedInstance().runCount(), runsBefore + 4);

    // The token ends the cycle.
    Q_EMIT push.registered(QByteArray("\x01", 1));
    // Long enough for four more retries if the cycle were still alive.
    scheduler->advance(120.0);
    EXPECT_EQ(push.registrations.size(), 4);
}

TEST_F(AppDelegatePushTest, AFailureReportsOnceAndDoesNotRetry)
{
    delegate->requestPushNotificationToken();
    Q_EMIT push.failedToRegister(u"no service"_s);
    drainEvents();
    // Three retry periods go by. A single registration and a single queued DataLogger entry
    // afterwards show that the failure ended the cycle and was not reported again.
    scheduler->advance(90.0);
    EXPECT_EQ(push.registrations.size(), 1);
    EXPECT_EQ(Settings::sharedInstance().lastQZError(), u"no service"_s);
    EXPECT_EQ(queuedKinds(), QStringList{u"DataLogger"_s});
    EXPECT_TRUE(ErrorHandler::sharedInstance().isShowingErrorAlert());
    EXPECT_EQ(delegate->evaluateStartupState(), 1);
}

TEST_F(AppDelegatePushTest, PayloadsTakeTheFirstMatchingBranch)
{
    // One payload and its expected effects: the kinds of operation in the queue, the number of
    // alerts on screen, and whether the away flag, set before each row, is still set afterwards.
    struct Case
    {
        QString name;
        QVariantMap payload;
        QStringList queued;
        int alerts;
        bool awayAfter;
    };
    // The kind of alert decides the branch. As plain text it is shown and a message id beside it
    // is ignored; as a dictionary like this one it shows nothing, and a message id is needed to
    // start a Retriever.
    const QVariantMap messageAlert = alertDictionary({{u"body"_s, u"hi"_s}});
    // The message branch asks for the presence of the id, not for a number: "x5" queues a
    // Retriever and clears the away flag just as "5" does.
    const Case cases[] = {
        {u"text alert wins over a message id"_s,
         {{u"aps"_s, QVariantMap{{u"alert"_s, u"Hello"_s}}}, {u"svr_msg_id"_s, u"5"_s}},
         {},
         1,
         true},
        {u"message"_s,
         {{u"aps"_s, messageAlert}, {u"svr_msg_id"_s, u"5"_s}},
         {u"Retriever"_s},
         0,
         false},
        {u"malformed message id still receives"_s,
         {{u"aps"_s, messageAlert}, {u"svr_msg_id"_s, u"x5"_s}},
         {u"Retriever"_s},
         0,
         false},
        {u"alert dictionary alone is ignored"_s, {{u"aps"_s, messageAlert}}, {}, 0, true},
        {u"message id without an alert is ignored"_s, {{u"svr_msg_id"_s, u"5"_s}}, {}, 0, true},
        {u"wrong-typed aps"_s, {{u"aps"_s, 12}}, {}, 0, true},
        {u"empty"_s, {}, {}, 0, true},
    };
    for (const Case &c : cases) {
        // Alerts and operations from the row before would be counted in this one, so both are
        // cleared first. Index -1 stands for no button.
        for (DialogView *dialog : DialogView::visibleDialogs())
            dialog->dismissWithClickedButtonIndex(-1, false);
        NetworkOperation::queue().cancelAllOperations();
        // Set again for each row because a received message clears it. Without this, the row after
        // "message" would find the flag already false and prove nothing.
        Settings::sharedInstance().setAway(true);
        Q_EMIT push.notificationReceived(c.payload);
        EXPECT_EQ(queuedKinds(), c.queued) << c.name.toStdString();
        EXPECT_EQ(AlertView::visibleAlerts().size(), c.alerts) << c.name.toStdString();
        EXPECT_EQ(Settings::sharedInstance().away(), c.awayAfter) << c.name.toStdString();
    }
}

TEST_F(AppDelegatePushTest, AMessagePushOpensItsThreadOnlyRightAfterWakingUp)
{
    const QVariantMap payload{{u"aps"_s, alertDictionary({{u"body"_s, u"hi"_s}})},
                              {u"svr_msg_id"_s, u"123"_s}};
    // The first push comes 1.5 seconds after activation and must leave the initial message id at
    // 0. This has to be checked before the second push, which sets it.
    delegate->applicationDidBecomeActive();
    clock->advance(1.5);
    Q_EMIT push.notificationReceived(payload);
    EXPECT_EQ(Retriever::initialServerMessageId(), 0);

    // The same payload now arrives after the application has resigned active, and its id "123" is
    // kept as the number 123.
    delegate->applicationWillResignActive();
    Q_EMIT push.notificationReceived(payload);
    EXPECT_EQ(Retriever::initialServerMessageId(), 123);
}

TEST_F(AppDelegatePushTest, UploadPushOpensTheUploadUnlessItIsOnTop)
{
    const QVariantMap payload{{u"aps"_s, alertDictionary({{u"loc-key"_s, u"upload_contacts"_s}})}};
    Q_EMIT push.notificationReceived(payload);
    drainEvents();
    ViewController *upload = Navigator::sharedInstance().topViewController();
    EXPECT_EQ(topClass(), u"TestUploaderScreen"_s);
    Q_EMIT push.notificationReceived(payload);
    drainEvents();
    // Compares the screen object and not its class, since a second upload screen pushed over the
    // first would have the same class name.
    EXPECT_EQ(Navigator::sharedInstance().topViewController(), upload);
}

TEST_F(AppDelegatePushTest, TheReliabilityScreenTakesEveryPayload)
{
    Navigator::sharedInstance().openURL(u"tt://reliability"_s);
    drainEvents();
    // The same plain text alert raises an alert view when the inbox is on top. Here the screen
    // gets the payload unchanged and no alert appears.
    const QVariantMap payload{{u"aps"_s, QVariantMap{{u"alert"_s, u"Hello"_s}}}};
    Q_EMIT push.notificationReceived(payload);
    EXPECT_EQ(components->reliabilityPayloads, QVariantList{payload});
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST_F(AppDelegatePushTest, ConnectionStatusNeedsAPlainServiceIdAndNeverRemovesTheBuiltInService)
{
    // One status push. A status other than connected, for a known non-zero service, is expected to
    // raise one alert; this is what removed stands for in the checks below.
    struct Case
    {
        QVariant serviceId;
        QString status;
        int service; // the service expected to change; -1 none
        bool removed;
    };
    // The status is matched without regard to case, and an empty one is handled like "failed". The
    // id must be text made of digits only: "7x" and the number 7 are refused, and so are 300
    // sevens, far more than an int can hold. "99" is well formed but no such service is
    // registered.
    const Case cases[] = {
        {u"7"_s, u"Connected"_s, 7, false},
        {u"7"_s, u"CONNECTED"_s, 7, false},
        {u"7"_s, u""_s, 7, true},
        {u"7"_s, u"failed"_s, 7, true},
        {u"0"_s, u"failed"_s, -1, false},
        {QVariant(), u"failed"_s, -1, false},
        {u"abc"_s, u"failed"_s, -1, false},
        {u"7x"_s, u"failed"_s, -1, false},
        {7, u"failed"_s, -1, false},
        {u"99"_s, u"failed"_s, -1, false},
        {QString(300, u'7'), u"failed"_s, -1, false},
    };
    for (const Case &c : cases) {
        // A fresh manager and fresh services for each row, so that what one status did to service
        // 7 does not reach the next.
        ChatServiceManager::resetSharedInstanceForTesting();
        auto builtIn = addService(0, u"Texting"_s);
        auto chat = addService(7, u"Chat"_s);
        // The three flags start as the opposite of what a connected status must bring, so each one
        // has to be changed for the check to pass.
        chat->setIsReady(false);
        chat->setIsConnecting(true);
        chat->setIsDisabled(true);
        QVariantMap payload{{u"connection_status"_s, c.status}};
        // The row with an invalid QVariant sends no service_id key at all, which differs from
        // sending an empty one.
        if (c.serviceId.isValid())
            payload.insert(u"service_id"_s, c.serviceId);
        Q_EMIT push.notificationReceived(payload);
        drainEvents();
        // Cutting the id to ten characters keeps the failure message readable for the row of 300
        // sevens.
        const std::string name =
            c.serviceId.toString().left(10).toStdString() + "/" + c.status.toStdString();
        // Looked up through the manager as well as through the kept pointer: the pointer alone
        // would stay valid even if the service had been taken out of the manager.
        const auto serviceZero = ChatServiceManager::sharedInstance().chatServiceByServiceId(0);
        ASSERT_NE(serviceZero, nullptr) << name;
        EXPECT_FALSE(serviceZero->isDisabled()) << name;
        EXPECT_FALSE(builtIn->isDisabled()) << name;
        if (c.service == 7 && !c.removed) {
            EXPECT_TRUE(chat->isReady()) << name;
            EXPECT_FALSE(chat->isConnecting()) << name;
            EXPECT_FALSE(chat->isDisabled()) << name;
        } else {
            // Covers both the failed and the untouched rows, as neither makes the service ready.
            // The alert count below tells them apart.
            EXPECT_FALSE(chat->isReady()) << name;
        }
        EXPECT_EQ(alertTexts().size(), c.removed ? 1 : 0) << name;
        for (DialogView *dialog : DialogView::visibleDialogs())
            dialog->dismissWithClickedButtonIndex(-1, false);
    }
}

TEST_F(AppDelegatePushTest, RosterChangesReachOnlyAnExistingNonZeroService)
{
    auto chat = addService(7, u"Chat"_s);
    // Four pushes but one expected fetch: only "7" names the service added here.
    for (const QString &id : {u"0"_s, u"99"_s, u"seven"_s, u"7"_s})
        Q_EMIT push.notificationReceived({{u"roster_changed"_s, id}});
    EXPECT_EQ(chat->rosterFetches, 1);
}

TEST_F(AppDelegatePushTest, APushedAuthTokenReachesOnlyTheWelcomeScreen)
{
    const QVariantMap payload{{u"auth_token"_s, u"secret-auth"_s},
                              {u"public_token"_s, u"secret-public"_s}};
    // With the inbox on top the tokens go nowhere. Once the welcome screen is presented, the same
    // payload reaches it with both tokens joined by a slash.
    Q_EMIT push.notificationReceived(payload);
    EXPECT_TRUE(components->authTokens.isEmpty());
    ASSERT_NE(presentModal(u"tt://welcome"_s), nullptr);
    Q_EMIT push.notificationReceived(payload);
    EXPECT_EQ(components->authTokens, QStringList{u"secret-auth/secret-public"_s});
    // The public token is absent, so the count stays at 1: one token without the other is not
    // passed on.
    Q_EMIT push.notificationReceived({{u"auth_token"_s, u"only-one"_s}});
    EXPECT_EQ(components->authTokens.size(), 1);
}

TEST_F(AppDelegatePushTest, LoggedPayloadsHideTheTokensAndShortenHugeValues)
{
    const QString logged =
        AppDelegate::describePayload({{u"auth_token"_s, u"secret-auth"_s},
                                      {u"public_token"_s, u"secret-public"_s},
                                      {u"aps"_s, QVariantMap{{u"alert"_s, QString(10000, u'x')}}},
                                      {u"svr_msg_id"_s, u"42"_s}});
    // Both token values contain "secret" and neither key does, so this one check covers the two.
    EXPECT_FALSE(logged.contains(u"secret"_s));
    EXPECT_TRUE(logged.contains(u"42"_s));
    // The alert text alone is 10000 characters, so the limit holds only if long values are cut,
    // while the short id 42 must survive.
    EXPECT_LT(logged.size(), 1000);
}

TEST_F(AppDelegatePushTest, OutsideLinksOpenOnlyForAPairedDeviceAndNeverForceAModalShut)
{
    // Only the empty URL gives false. The calls below return true even when no screen opens, so
    // the result says that the link was taken, not that it was followed.
    EXPECT_FALSE(delegate->handleOpenURL(QUrl()));

    // Not paired: swallowed.
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://settings"_s)));
    drainEvents();
    EXPECT_EQ(topClass(), u"TestInboxScreen"_s);

    // A number but terms not accepted: the terms screen stays.
    pair(false);
    KolvoController *terms = presentModal(u"tt://termsAndConditions"_s);
    ASSERT_NE(terms, nullptr);
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://settings"_s)));
    drainEvents();
    EXPECT_EQ(delegate->currentModalKolvoController(), terms);

    // Paired: the modal closes and the mapped screen opens.
    Settings::sharedInstance().setTAndCAccepted(true);
    // Scheme and name are in mixed case here and still lead to the settings screen.
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"KOLVO://Settings"_s)));
    drainEvents();
    EXPECT_EQ(delegate->currentModalKolvoController(), nullptr);
    EXPECT_EQ(topClass(), u"TestSettingsScreen"_s);
    EXPECT_FALSE(delegate->startupComplete());
}

TEST_F(AppDelegatePushTest, ALinkLeavesAModalThatRefusesToClose)
{
    pair();
    KolvoController *terms = presentModal(u"tt://termsAndConditions"_s);
    ASSERT_NE(terms, nullptr);
    // The device is fully paired, so the link itself would be followed; the flag makes the terms
    // screen refuse to close, and the link then gives way to it.
    components->termsAcceptedFlag = false;
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://settings"_s)));
    drainEvents();
    EXPECT_EQ(delegate->currentModalKolvoController(), terms);
    EXPECT_NE(topClass(), u"TestSettingsScreen"_s);
}

TEST_F(AppDelegatePushTest, ALinkGivenBeforeTheDeviceIsReadyWaitsForStartUp)
{
    // A paired device whose push token has not come yet (every launch starts so).
    pair();
    Settings::sharedInstance().setEncodedPushNotificationToken(QString());
    // Pins the starting condition: with a null token the state is 1, so the links below have to
    // wait.
    ASSERT_EQ(delegate->evaluateStartupState(), 1);
    // One link is kept at a time, the latest that names a screen. Settings replaces store, while
    // the form with a trailing slash names none and leaves settings in place.
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://store"_s)));
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://settings"_s)));
    // A link that names no screen does not replace the one kept.
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://settings/"_s)));
    drainEvents();
    EXPECT_EQ(topClass(), u"TestInboxScreen"_s);
    EXPECT_EQ(delegate->pendingLink(), u"tt://settings"_s);

    // The token arrives; start-up opens the kept link over the inbox, once.
    delegate->didRegisterForRemoteNotificationsWithDeviceToken(QByteArray::fromHex("ab01"));
    drainEvents();
    EXPECT_TRUE(delegate->startupComplete());
    EXPECT_EQ(topClass(), u"TestSettingsScreen"_s);
    EXPECT_TRUE(delegate->pendingLink().isEmpty());
    // Back on the inbox, start-up runs a second time. If the link were still kept, settings would
    // open again.
    Navigator::sharedInstance().goBack();
    drainEvents();
    delegate->startUp();
    drainEvents();
    EXPECT_EQ(topClass(), u"TestInboxScreen"_s);
}

TEST_F(AppDelegatePushTest, ALinkWithoutANumberIsNotKept)
{
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://settings"_s)));
    EXPECT_TRUE(delegate->pendingLink().isEmpty());
    // Pairing afterwards must not revive the link, so start-up ends on the inbox.
    pair();
    delegate->startUp();
    drainEvents();
    EXPECT_EQ(topClass(), u"TestInboxScreen"_s);
}
