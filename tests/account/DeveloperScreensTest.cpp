/*
 * Drives two developer screens, the push notification counter and the server settings, and
 * compares what they show with what ends up in Application and Settings. SetUp puts a server list
 * in the environment, registers a factory for both screen classes and maps an address to each
 * class name, so the tests can open the screens by address. The counter test hands payloads
 * straight to processMessage, while the server tests tap rows or type into fields and then read
 * the Settings singleton. TearDown clears the variable, because the environment is shared by later
 * tests in the same process.
 */
#include "SettingsScreensFixture.h"

#include "Classes/account/developer/PushNotificationReliabilityController.h"
#include "Classes/account/developer/ServerSettingsController.h"
#include "platform/ui/tables/TableSubtitleItem.h"
#include "platform/ui/tables/TableTextFieldItem.h"
#include "tests/support/TempEnvironment.h"

class DeveloperScreensTest : public SettingsScreensFixture
{
protected:
    void SetUp() override
    {
        SettingsScreensFixture::SetUp();
        // Two of the four entries are malformed: "bad host/x" has a blank in its host and
        // "evil.net/../x" a parent step in its path. The other two cover a path of two levels and
        // a host with a port. The variable is set before a screen is opened, so the list is in
        // place when the controller is created.
        qputenv(ServerSettingsController::kDeveloperServersVariable,
                "staging.kolvo.net/api/v2,bad host/x,qa.kolvo.net:8443/RestWeb,evil.net/../x");
        // The factory is found by class name, so the name given to the URL map below must match
        // this class exactly.
        registerScreenClass<ServerSettingsController>({}, [](const QString &, const QVariantMap &) {
            return new ServerSettingsController();
        });
        registerScreenClass<PushNotificationReliabilityController>(
            {}, [](const QString &, const QVariantMap &) {
                return new PushNotificationReliabilityController();
            });
        URLMap &map = Navigator::sharedInstance().urlMap();
        map.fromSharedViewController(this, u"tt://settings/server"_s,
                                     u"ServerSettingsController"_s);
        map.fromSharedViewController(this, u"tt://settings/apns_reliability"_s,
                                     u"PushNotificationReliabilityController"_s);
    }

    void TearDown() override
    {
        qunsetenv(ServerSettingsController::kDeveloperServersVariable);
        SettingsScreensFixture::TearDown();
    }
};

TEST_F(DeveloperScreensTest, TheCounterCountsEveryPushAndLogsOnlyTextAlerts)
{
    // The idle timer state belongs to the application singleton. Checking it first proves that the
    // change seen below comes from opening the screen.
    EXPECT_FALSE(Application::sharedInstance().isIdleTimerDisabled());
    auto *screen = open<PushNotificationReliabilityController>(u"tt://settings/apns_reliability"_s);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), u"APNS Reliability"_s);
    EXPECT_TRUE(Application::sharedInstance().isIdleTimerDisabled());
    EXPECT_EQ(screen->label()->text(), u"Awaiting push notifications..."_s);

    // Four payloads cover a plain text alert, an alert given as a dictionary, a message without
    // "aps" and a second plain text. All four raise the count, but just the two plain texts reach
    // the log.
    screen->processMessage({{u"aps"_s, QVariantMap{{u"alert"_s, u"Hello from Ann"_s}}}});
    screen->processMessage(
        {{u"aps"_s, QVariantMap{{u"alert"_s, QVariantMap{{u"loc-key"_s, u"upload_contacts"_s}}}}},
         {u"svr_msg_id"_s, u"42"_s}});
    screen->processMessage({{u"roster_changed"_s, u"1"_s}});
    screen->processMessage({{u"aps"_s, QVariantMap{{u"alert"_s, u"Second"_s}}}});
    EXPECT_EQ(screen->count(), 4);
    EXPECT_EQ(screen->label()->text(), u"4 Notifications Received"_s);
    // A newline goes in front of each logged text, so the log starts with an empty line: "\nHello
    // from Ann" and then "\nSecond".
    EXPECT_EQ(screen->textView()->toPlainText(), u"\nHello from Ann\nSecond"_s);
    snapshot(u"developer-apns-reliability"_s);

    goBack();
    // An object released with deleteLater goes away when its DeferredDelete event is delivered.
    // Sending those events here lets a closed screen be destroyed before the wait for the idle
    // timer begins.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(waitUntil([] { return !Application::sharedInstance().isIdleTimerDisabled(); }));
}

TEST_F(DeveloperScreensTest, TheServerScreenListsTheConfiguredServersAndChoosingOneSetsHostAndPath)
{
    Settings &settings = Settings::sharedInstance();
    auto *screen = open<ServerSettingsController>(u"tt://settings/server"_s);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), u"Server Info"_s);
    TableView *table = screen->tableView();
    // Asserted because the taps below address rows in sections 1 and 2.
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->dataSource()->titleForHeaderInSection(table, 1), u"REST Server"_s);
    // The production server and the two valid configured ones; malformed entries are left out.
    QStringList subtitles;
    for (const auto &row : screen->serverRows())
        subtitles << row->subtitle();
    // The order counts as well as the content: production first, then the configured servers as
    // they stand in the variable. The taps below rely on it, with row 1 being staging and row 2
    // the qa server.
    EXPECT_EQ(subtitles,
              (QStringList{Configuration::productionServer() + u"/RestWeb"_s,
                           u"staging.kolvo.net/api/v2"_s, u"qa.kolvo.net:8443/RestWeb"_s}));
    // One proxy row stands for each of the three servers, and the row at index 2 is read further
    // down.
    ASSERT_EQ(screen->proxyRows().size(), 3);
    for (const auto &row : screen->proxyRows())
        EXPECT_TRUE(row->subtitle().startsWith(u"https://"_s)) << row->subtitle().toStdString();
    // Any echo mode but Normal passes. What matters is that the key is not displayed as typed, not
    // how it is masked.
    EXPECT_TRUE(screen->apiKeyField()->textField()->echoMode() != QLineEdit::Normal);
    snapshot(u"developer-server-settings"_s);

    // A server whose path has two levels.
    tapRow(table, {1, 1});
    // The row "staging.kolvo.net/api/v2" is split at its first slash. A split at the last one
    // would give the host "staging.kolvo.net/api" and the path "v2".
    EXPECT_EQ(settings.defaultServer(), u"staging.kolvo.net"_s);
    EXPECT_EQ(settings.defaultApplicationPath(), u"api/v2"_s);
    // Unticked rows carry an image of their own, so row 0 is checked for that image and not for an
    // empty URL.
    EXPECT_EQ(screen->serverRows().at(1)->imageURL(), u"bundle://Checkmark-32.png"_s);
    EXPECT_EQ(screen->serverRows().at(0)->imageURL(), u"bundle://NoCheckmark-32.png"_s);

    tapRow(table, {2, 2});
    EXPECT_EQ(settings.facebookProxyUrl(),
              u"https://qa.kolvo.net:8443/RestWeb/facebookproxy.aspx"_s);
    EXPECT_EQ(settings.facebookApiKey(), Configuration::facebookApiKey());
    EXPECT_EQ(screen->proxyRows().at(2)->imageURL(), u"bundle://Checkmark-32.png"_s);
}

TEST_F(DeveloperScreensTest, TypedServersAndPathsAreCheckedAndAnEmptyServerChangesNothing)
{
    Settings &settings = Settings::sharedInstance();
    // Kept from before any typing, so that refused input can be shown to leave these values as
    // they were.
    const QString server = settings.defaultServer();
    const QString proxy = settings.facebookProxyUrl();
    const QString key = settings.facebookApiKey();
    auto *screen = open<ServerSettingsController>(u"tt://settings/server"_s);
    ASSERT_NE(screen, nullptr);

    // Return in the key field with nothing in the server field.
    TextField *keyField = screen->apiKeyField()->textField();
    ASSERT_TRUE(keyField->becomeFirstResponder());
    keyField->setText(u"new-key"_s);
    pressReturn(keyField);
    AlertView *alert = AlertView::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), u"fill in custom server"_s);
    // The alert has to go before the next step, since visibleAlert() would otherwise find this one
    // again.
    alert->pressButtonWithTitle(u"OK"_s);
    EXPECT_EQ(settings.facebookProxyUrl(), proxy);
    EXPECT_EQ(settings.facebookApiKey(), key);

    // A host that would reshape the request address is refused.
    TextField *serverField = screen->serverField()->textField();
    ASSERT_TRUE(serverField->becomeFirstResponder());
    EXPECT_EQ(serverField->text(), server);
    // The entries break different rules: a path with a query mark, a user part, a blank, and a
    // port above 65535.
    for (const QString &bad : {u"evil.net/x?"_s, u"user@evil.net"_s, u"a b"_s, u"host:99999"_s}) {
        SCOPED_TRACE(bad.toStdString());
        serverField->setText(bad);
        pressReturn(serverField);
        alert = AlertView::visibleAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), u"not a valid server"_s);
        alert->pressButtonWithTitle(u"OK"_s);
        EXPECT_EQ(settings.defaultServer(), server);
    }
    serverField->setText(u"dev.kolvo.net:9443"_s);
    pressReturn(serverField);
    EXPECT_EQ(settings.defaultServer(), u"dev.kolvo.net:9443"_s);
    TextField *pathField = screen->pathField()->textField();
    // After an accepted value Return hands the keyboard on, from server to path and from path to
    // key.
    EXPECT_TRUE(pathField->isFirstResponder());

    // The path is refused for a parent step at the start or in the middle, for a query mark, and
    // when it is empty. The check is that an alert appears, whatever its text.
    for (const QString &bad : {u"../etc"_s, u"a/../b"_s, u"a?b"_s, u""_s}) {
        SCOPED_TRACE(bad.toStdString());
        pathField->setText(bad);
        pressReturn(pathField);
        alert = AlertView::visibleAlert();
        ASSERT_NE(alert, nullptr);
        alert->pressButtonWithTitle(u"OK"_s);
    }
    pathField->setText(u"api/v3"_s);
    pressReturn(pathField);
    EXPECT_EQ(settings.defaultApplicationPath(), u"api/v3"_s);
    EXPECT_TRUE(keyField->isFirstResponder());
    keyField->setText(u"dev-key"_s);
    pressReturn(keyField);
    // Return in the key field now succeeds because a server has been typed. The proxy address
    // joins "dev.kolvo.net:9443", "api/v3" and "facebookproxy.aspx" with slashes.
    EXPECT_EQ(settings.facebookProxyUrl(),
              u"https://dev.kolvo.net:9443/api/v3/facebookproxy.aspx"_s);
    EXPECT_EQ(settings.facebookApiKey(), u"dev-key"_s);
}
