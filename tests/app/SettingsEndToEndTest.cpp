/*
 * Walks the settings screens of a launched application against the local service, checking each
 * change both on the device and in what the service holds. The long test goes from the inbox
 * through the feature launcher to the menu, then visits each screen and comes back to the same
 * menu object before the next one. Helpers find rows by their text, wait for a screen of a given
 * type and confirm that a closed screen is really destroyed. Separate client requests play a
 * second device, to show that a changed password holds outside the application. A shorter test
 * reaches the menu through an outside link.
 */
#include "LocalLaunchFixture.h"

#include "Classes/account/settings/AboutController.h"
#include "Classes/account/settings/AppTableSubtitleItem.h"
#include "Classes/account/settings/ChangePasswordController.h"
#include "Classes/account/settings/LegalSettingsController.h"
#include "Classes/account/settings/LegalWebController.h"
#include "Classes/account/settings/SettingsController.h"
#include "Classes/account/settings/SignatureSettingsController.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/launcher/AppLauncherView.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "platform/ui/controls/LauncherButton.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/tables/TableControlItem.h"
#include "platform/ui/tables/TableLongTextItem.h"
#include "platform/ui/tables/TableTextFieldItem.h"
#include "platform/ui/text/TextView.h"
#include "tests/support/BarButtonPress.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/InputTestSupport.h"
#include "tests/ui/TableTestSupport.h"

#include <QJsonObject>

namespace {

// A URL request to the local service's API as another device's client sends it; answers the
// body, or an empty one when the load failed.
QByteArray callService(const LocalService &service, const QString &method,
                       const QVariantMap &parameters)
{
    // Both outcomes set the flag, so a failed load ends the wait at once instead of running into
    // the time limit. The waiter is declared before the request and therefore outlives it, as the
    // request keeps calling it as its delegate.
    class Waiter : public URLRequestDelegate
    {
    public:
        void requestDidFinishLoad(URLRequest *) override { done = true; }
        void didFailLoadWithError(URLRequest *, const NetworkError &) override { done = true; }
        bool done = false;
    } waiter;
    // The method name becomes the last part of the path: "register_device" is requested as
    // /RestWeb/register_device.xml under the service's base address.
    URLRequest request(service.baseUrl() + u"/RestWeb/%1.xml"_s.arg(method), &waiter);
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        request.parameters().insert(it.key(), it.value());
    EXPECT_TRUE(request.send());
    EXPECT_TRUE(waitUntil([&] { return waiter.done; }));
    return request.responseData();
}

// Another device pairs with the account by number and password, as a new device's welcome screen
// does: its push channel gives it a device token, "get_auth_token" has the service push it an
// auth token, and "register_device" signs it in. Answers the service's last reply.
QByteArray signInFromAnotherDevice(LocalService &service, const QString &number,
                                   const QString &password)
{
    // A push channel of its own, with a device id different from the application's, keeps this
    // client apart from the device under test. It lasts for this one call, so every sign-in goes
    // through the whole exchange again.
    WebSocketPushService::Options options;
    options.url = QUrl(service.push().url());
    options.deviceId = u"second-device"_s;
    WebSocketPushService push(options);
    QByteArray deviceToken;
    QString authToken;
    QObject::connect(&push, &PushNotificationService::registered,
                     [&](const QByteArray &token) { deviceToken = token; });
    // Other notifications may come over the same channel, so only a payload that carries an auth
    // token is taken.
    QObject::connect(&push, &PushNotificationService::notificationReceived,
                     [&](const QVariantMap &payload) {
                         if (payload.contains(u"auth_token"_s))
                             authToken = payload.value(u"auth_token"_s).toString();
                     });
    // Registration starts after both handlers are connected, so neither the device token nor a
    // push can arrive unheard.
    push.registerForRemoteNotifications(7);
    EXPECT_TRUE(waitUntil([&] { return !deviceToken.isEmpty(); }));
    // The reply is ignored because the auth token comes by push, not in the body. The device token
    // is sent as hex text, since the raw bytes are not fit for a request parameter.
    callService(service, u"get_auth_token"_s,
                {{u"push_notification_token"_s, QString::fromLatin1(deviceToken.toHex())},
                 {u"build_type"_s, u"release"_s}});
    EXPECT_TRUE(waitUntil([&] { return !authToken.isEmpty(); }));
    // The reply is returned unjudged, so a caller can expect a refusal as well as a success.
    return callService(service, u"register_device"_s,
                       {{u"auth_token"_s, authToken},
                        {u"teravox_phone_number"_s, number},
                        {u"password"_s, password}});
}

} // namespace

// From the inbox to the settings menu and through its screens, against the local service and
// the real launch.
class SettingsEndToEndTest : public LocalLaunchFixture
{
protected:
    // Only prepares the settings; each test adds its accounts and calls startLaunch itself,
    // because the long one first gives the service a password and an about text.
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        Settings::sharedInstance().setFeatureInterstitials({});
        Settings::sharedInstance().setHeaderInterstitials({});
    }

    void TearDown() override
    {
        // Environment variables belong to the process and would carry over into later tests.
        // Unsetting a name that was never set does nothing, so this also suits the test that does
        // not set them.
        for (const char *name : {"KOLVO_WEB_SITE", "KOLVO_SUPPORT_SITE", "KOLVO_COVERAGE_SITE"})
            qunsetenv(name);
        LocalLaunchFixture::TearDown();
    }

    static ViewController *topScreen() { return Navigator::sharedInstance().topViewController(); }

    // Waits until the top screen is a visible T. On a timeout the result is whatever the last look
    // found: null for another type of screen, or a T that is not visible yet. The failure is
    // recorded without stopping the test, so callers still check for null.
    template <typename T> static T *waitForTop()
    {
        T *screen = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            screen = qobject_cast<T *>(topScreen());
            return screen && screen->isViewVisible();
        })) << T::staticMetaObject.className();
        return screen;
    }

    static void shot(const QString &name)
    {
        // Pending events are handled first so that the picture shows the current state of the
        // window.
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(), name));
    }

    // Taps the row whose text (or caption) is `text`.
    static void tapRow(TableViewController *screen, const QString &text)
    {
        // Searches section 0 only and taps the first match. Plain rows carry their label as text
        // and control rows as a caption, hence the two casts; a row of neither type is passed
        // over.
        TableView *table = screen->tableView();
        auto source = screen->dataSource();
        for (int row = 0; row < source->numberOfRowsInSection(table, 0); ++row) {
            const TableItemPtr item = source->objectForRowAtIndexPath(table, {0, row});
            const auto *textItem = dynamic_cast<const TableTextItem *>(item.get());
            const auto *control = dynamic_cast<const TableControlItem *>(item.get());
            if ((textItem && textItem->text() == text) || (control && control->caption() == text)) {
                // The row may lie outside the visible part of the table. It is scrolled in without
                // animation and events are processed, so that it has its final position when the
                // tap is aimed at it.
                table->scrollToRowAtIndexPath({0, row}, TableView::ScrollPosition::Middle, false);
                QCoreApplication::processEvents();
                touch::tapRow(table, {0, row});
                QCoreApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no row " << text.toStdString();
    }

    // Depends on the signature being row 5 of section 0. If another type of item sits there the
    // answer is an empty string, which shows up as a failed comparison instead of a crash.
    static QString signatureRow(SettingsController *menu)
    {
        const auto item = std::dynamic_pointer_cast<AppTableSubtitleItem>(
            menu->dataSource()->objectForRowAtIndexPath(menu->tableView(), {0, 5}));
        return item ? item->subtitle() : QString();
    }

    // Goes back and waits for the screen to be destroyed, not just hidden. Qt holds back
    // deleteLater() requests while a nested event loop runs, so they are delivered by hand on each
    // pass. After a true result the caller's raw pointer to that screen must not be used.
    static bool back(QPointer<ViewController> screen)
    {
        Navigator::sharedInstance().goBack();
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return screen.isNull();
        });
    }
};

TEST_F(SettingsEndToEndTest, FromTheInboxThroughTheSettingsScreens)
{
    const QString oldPassword = u"oldpass12"_s;
    const QString newPassword = u"newpass34"_s;
    const QString aboutText = u"Kolvo, served by the local service for this test."_s;
    addMeAndFriend();
    // The service gets its password and about text before the launch, so they are there for
    // whatever the application requests.
    service.setPassword(kMe, oldPassword);
    service.setAboutText(aboutText);
    startLaunch(u"device-a"_s, kMe, kMyToken);
    for (const char *name : {"KOLVO_WEB_SITE", "KOLVO_SUPPORT_SITE", "KOLVO_COVERAGE_SITE"})
        qputenv(name, service.baseUrl().toUtf8());
    launchUntilPaired(kMe);
    Settings &settings = Settings::sharedInstance();
    // The window comes to the front: the service's settings are loaded, the about text with them.
    delegate->applicationDidBecomeActive();
    // The About screen is compared with this text much later; waiting here keeps that check from
    // racing the settings load.
    ASSERT_TRUE(
        waitUntil([&] { return !settings.getInitializedSettingForKey(u"AboutText"_s).isEmpty(); }));

    // Inbox -> features -> Settings.
    auto *inbox = waitForTop<HeaderControllerExt>();
    ASSERT_NE(inbox, nullptr);
    ASSERT_NE(inbox->featuresButton(), nullptr);
    inbox->featuresButton()->trigger();
    auto *features = waitForTop<FeatureViewController>();
    ASSERT_NE(features, nullptr);
    AppLauncherView *launcher = features->launcherView();
    // The launcher item is looked up by the settings address, so its title and position do not
    // matter.
    LauncherButton *settingsItem =
        launcher->buttonForItem(launcher->itemWithURL(SettingsController::kURL));
    ASSERT_NE(settingsItem, nullptr);
    settingsItem->click();
    // Held in a QPointer because the menu is used again after each screen above it closes; the
    // later waits test it for null before asking whether it is visible.
    QPointer<SettingsController> menu = waitForTop<SettingsController>();
    ASSERT_TRUE(menu);
    shot(u"e2e-settings-menu"_s);

    // Show Preview: the service's stored profile follows the switch.
    Switch *preview = touch::switchOfRow(menu, u"Show Preview"_s);
    ASSERT_NE(preview, nullptr);
    // The starting value is read, not assumed, so the check works both ways: if the preview was
    // on, the tap must turn it off and the service must store "false".
    const bool wasOn = settings.previewMode();
    touch::tapWidget(preview);
    // The local setting changes during the tap, so it is compared at once; the service's copy
    // follows by request and has to be waited for.
    EXPECT_EQ(settings.previewMode(), !wasOn);
    const QString expected = wasOn ? u"false"_s : u"true"_s;
    EXPECT_TRUE(waitUntil(
        [&] { return service.storedProfile(kMe).value(u"preview_mode"_s) == expected; }, 15000))
        << service.storedProfile(kMe).value(u"preview_mode"_s).toStdString();

    // The signature: written, shown on return, confirmed by the service's echo.
    tapRow(menu, u"Signature"_s);
    QPointer<SignatureSettingsController> editor = waitForTop<SignatureSettingsController>();
    ASSERT_TRUE(editor);
    // Clearing first makes the typed text the whole signature, whatever the editor held when it
    // opened.
    ASSERT_TRUE(pressBarButton(*editor->navigationController()->navigationBar(), u"Clear"_s));
    input::type(editor->textView(), u"From the end-to-end test"_s);
    shot(u"e2e-signature"_s);
    // No save button is pressed: leaving the editor is what stores the signature and sends it.
    ASSERT_TRUE(back(editor.data()));
    ASSERT_TRUE(waitUntil([&] { return menu && menu->isViewVisible(); }));
    EXPECT_EQ(signatureRow(menu), u"From the end-to-end test"_s);
    EXPECT_TRUE(waitUntil(
        [&] {
            return service.storedProfile(kMe).value(u"signature"_s) ==
                   u"From the end-to-end test"_s;
        },
        15000));
    // The stored profile shows that the service has the text. The pending mark goes only once the
    // device has processed the answer, so it needs its own wait.
    EXPECT_TRUE(waitUntil([&] { return !settings.hasPendingSignature(); }));
    EXPECT_EQ(settings.signature(), u"From the end-to-end test"_s);

    // The password: changed here, then another device signs in with the new one.
    tapRow(menu, u"Change Password"_s);
    auto *password = waitForTop<ChangePasswordController>();
    ASSERT_NE(password, nullptr);
    input::type(password->password1()->textField(), newPassword);
    // Return is pressed in both fields, and the one in the second submits the form without a
    // button.
    input::key(password->password1()->textField(), Qt::Key_Return);
    input::type(password->password2()->textField(), newPassword);
    input::key(password->password2()->textField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() != nullptr; }, 15000));
    EXPECT_EQ(AlertView::visibleAlert()->title(), u"Password Changed"_s);
    ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert()->isShowing(); }));
    // A condition that is never true makes this a fixed pause in which events still run, so its
    // result is ignored. It gives the alert time to settle before the picture.
    waitUntil([] { return false; }, 400);
    shot(u"e2e-password-changed"_s);
    ASSERT_TRUE(AlertView::visibleAlert()->pressButtonWithTitle(u"OK"_s));
    // The test does not go back by itself here; closing the alert has to bring the menu to the
    // front.
    ASSERT_TRUE(waitUntil([&] { return menu && menu->isViewVisible(); }));
    EXPECT_EQ(service.password(kMe), newPassword);
    // Both passwords are tried: a refusal of the old one alone could mean that no sign-in works,
    // and success of the new one alone would not show that the old one is dead.
    EXPECT_TRUE(signInFromAnotherDevice(service, kMe, oldPassword).contains("invalid_password"));
    EXPECT_TRUE(signInFromAnotherDevice(service, kMe, newPassword)
                    .contains("<teravox_phone_number>" + kMe.toUtf8()));
    // A session the service no longer knows cannot change it.
    EXPECT_TRUE(callService(service, u"change_password"_s,
                            {{u"teravox_phone_number"_s, kMe},
                             {u"auth_token"_s, u"stale-token"_s},
                             {u"password"_s, u"stolen123"_s}})
                    .contains("invalid_auth_token"));
    // The refusal must also leave the stored password untouched, which the error reply alone does
    // not prove.
    EXPECT_EQ(service.password(kMe), newPassword);

    // About: the service's text.
    tapRow(menu, u"About Kolvo"_s);
    auto *about = waitForTop<AboutController>();
    ASSERT_NE(about, nullptr);
    const auto text = std::dynamic_pointer_cast<TableLongTextItem>(
        about->dataSource()->objectForRowAtIndexPath(about->tableView(), {0, 0}));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), aboutText);
    shot(u"e2e-about"_s);
    // The about pointer is dangling after this line, as back() waits for the screen's deletion.
    ASSERT_TRUE(back(about));

    // Legal: the terms page from the service, titled by the page.
    ASSERT_TRUE(waitUntil([&] { return menu && menu->isViewVisible(); }));
    tapRow(menu, u"Legal"_s);
    auto *legal = waitForTop<LegalSettingsController>();
    ASSERT_NE(legal, nullptr);
    tapRow(legal, u"Terms of Use"_s);
    auto *terms = waitForTop<LegalWebController>();
    ASSERT_NE(terms, nullptr);
    // The title is awaited because it changes only when the page has loaded, after the screen is
    // already visible.
    EXPECT_TRUE(waitUntil(
        [&] { return terms->title() == LocalService::pageTitle(u"/terms.html"_s); }, 15000))
        << terms->title().toStdString();
    shot(u"e2e-legal-terms"_s);
}

TEST_F(SettingsEndToEndTest, TheOutsideLinkOpensTheMenu)
{
    addMeAndFriend();
    startLaunch(u"device-a"_s, kMe, kMyToken);
    launchUntilPaired(kMe);
    // The inbox has to be on top before the link is handled, so that the settings screen found
    // afterwards can only have come from the link.
    ASSERT_NE(waitForTop<HeaderControllerExt>(), nullptr);
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://settings"_s)));
    EXPECT_NE(waitForTop<SettingsController>(), nullptr);
}
