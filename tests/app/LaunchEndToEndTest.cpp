#include "Classes/account/settings/SettingsController.h"
#include "Classes/shell/network/ApiRequest.h"
#include "platform/ui/navigation/ScreenRegistration.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/Screenshots.h"

#include <QTest>

#include <gtest/gtest.h>

// The application's real launch against the local service: the push channel, the start-up gate,
// the network queue and the store are all real. Time is real too, but nothing here waits for a
// timer: the message must arrive because the service pushed it.
class LaunchEndToEndTest : public LocalLaunchFixture
{
protected:
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        markLaunchedBefore();
        addMeAndFriend();
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"launch-test-device"_s, kMe, kMyToken));
    }
};

TEST_F(LaunchEndToEndTest, APairedDeviceGetsItsTokenAndAPushedMessageIsStored)
{
    Settings &settings = Settings::sharedInstance();
    ASSERT_TRUE(settings.encodedPushNotificationToken().isEmpty());
    ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());

    // The push channel hands out the device token; the gate reaches start-up with it.
    ASSERT_TRUE(
        waitUntil([&] { return !settings.encodedPushNotificationToken().isEmpty(); }, 15000));
    const QString token = settings.encodedPushNotificationToken();
    EXPECT_EQ(token.size(), 64);
    EXPECT_EQ(ApiRequest::defaultParameters().value(Settings::kPushNotificationTokenKey).toString(),
              token);
    EXPECT_EQ(delegate->evaluateStartupState(), 0);
    ASSERT_TRUE(waitUntil([&] { return delegate->startupComplete(); }));

    // Start-up's first receive tells the service which account this token belongs to.
    ASSERT_TRUE(waitUntil([&] { return service.push().accountOfToken(token) == kMe; }));
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
    EXPECT_EQ(countRows(u"messages"_s), 0);

    // The user is in the application: a push now only fetches. (One that wakes the application
    // opens its thread, which reads the message.)
    delegate->applicationDidBecomeActive();
    ASSERT_TRUE(waitUntil([&] { return !delegate->justWokeUp(); }));

    // A message from another device arrives through a push, with nothing else to prompt it.
    EXPECT_TRUE(sendFromFriend(u"Are you there?"_s).contains("delivered"));
    ASSERT_TRUE(waitUntil([&] { return countRows(u"messages"_s) == 1; }));
    EXPECT_EQ(rows(u"SELECT m.text, m.is_inbound, t.unread_message_count, r.destination FROM "
                   "messages m JOIN threads t ON t.thread_id = m.thread_id JOIN "
                   "thread_recipients tr ON tr.thread_id = t.thread_id JOIN recipients r ON "
                   "r.recipient_id = tr.recipient_id"_s),
              (QList<QStringList>{{u"Are you there?"_s, u"1"_s, u"1"_s, kFriend}}));
}

TEST_F(LaunchEndToEndTest, ALinkGivenWithTheStartOpensOnceThePairedDeviceHasStartedUp)
{
    Application::sharedInstance().window().makeKeyAndVisible();
    ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());
    // As the program does with a link on its command line (or from the desktop's link handler
    // that started it): straight after the launch, before the push token has come.
    ASSERT_EQ(delegate->evaluateStartupState(), 1);
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://tellafriend"_s)));
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://settings"_s)));
    EXPECT_FALSE(
        qobject_cast<SettingsController *>(Navigator::sharedInstance().topViewController()));

    ASSERT_TRUE(waitUntil([&] { return delegate->startupComplete(); }, 15000));
    // The last link opens over the inbox, and only once.
    ASSERT_TRUE(waitUntil([] {
        return qobject_cast<SettingsController *>(Navigator::sharedInstance().topViewController());
    }));
    EXPECT_EQ(delegate->pendingLink(), QString());
    EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                               u"cold-start-link-opened"_s));
    Navigator::sharedInstance().goBack();
    ASSERT_TRUE(waitUntil([] {
        return !qobject_cast<SettingsController *>(Navigator::sharedInstance().topViewController());
    }));
    delegate->startUp();
    QTest::qWait(200);
    EXPECT_FALSE(
        qobject_cast<SettingsController *>(Navigator::sharedInstance().topViewController()));
}
