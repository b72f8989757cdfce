/*
 * Drives the screens with taps and typed text and checks both ends: the rows and dialogs on the
 * device, and the calls and values the local service has recorded. The steps within a test build
 * on each other; the social network's sign-in leaves the archive and the session key that the
 * relaunch then reads and the removal clears. Answers arrive later, so results are mostly polled,
 * and screens are looked up again after navigation.
 */
#include "Classes/app/ApplicationURLMap.h"
#include "Classes/compose/ComposeController2.h"
#include "Classes/compose/pickers/ChatServiceContactPicker.h"
#include "Classes/compose/pickers/ChatServiceContactsDataSource.h"
#include "Classes/compose/pickers/MultiServiceContactPicker.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "tests/app/ChatServicesFixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// A paired device adds chat services from the features launcher against the local service: a
// plain service with its test credentials, and the social network through its own dialogs.
class ChatServicesEndToEndTest : public ChatServicesFixture
{
protected:
    // The roster rows of the service's tab in the compose screen's contact picker.
    QStringList pickerRows(int serviceId)
    {
        // Each missing screen is recorded as a failure and gives an empty list, so the helper does
        // not go on with a null pointer and the caller's comparison fails too.
        auto *compose = qobject_cast<ComposeController2 *>(
            Navigator::sharedInstance().openURL(u"tt://compose/new"_s));
        EXPECT_NE(compose, nullptr);
        if (!compose)
            return {};
        EXPECT_TRUE(waitUntil([&] { return compose->isViewVisible(); }));
        // Set before the tap that opens the picker, so that it can start on this service's tab.
        MultiServiceContactPicker::setLastServiceId(serviceId);
        tap(compose->contactAddButton());
        MultiServiceContactPicker *picker = compose->recipientPicker();
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return {};
        EXPECT_TRUE(waitUntil([&] { return picker->isViewVisible(); }));
        ChatServiceContactPicker *tab = picker->contactPickerForServiceId(serviceId);
        EXPECT_NE(tab, nullptr);
        if (!tab)
            return {};
        QStringList rows;
        // Reads the data source and not the visible cells, so rows that are scrolled out of view
        // count too. Items without text are passed over.
        for (const auto &section : tab->contactsDataSource()->items())
            for (const TableItemPtr &item : section)
                if (const auto text = std::dynamic_pointer_cast<TableTextItem>(item))
                    rows << text->text();
        // Sorted so that the expected list does not depend on the order of sections or buddies.
        rows.sort();
        shoot(u"ChatServices-compose-picker"_s);
        return rows;
    }
};

TEST_F(ChatServicesEndToEndTest, PlainServiceWithTheTestCredentialsShowsItsSectionAndBuddies)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ChatServicesSettingsController *list = openChatServicesFromLauncher();
    ASSERT_NE(list, nullptr);
    // A section reads as its title, a colon and its rows; an untitled section therefore starts
    // with ": ".
    EXPECT_EQ(rowTexts(list), (QStringList{u": Add Service"_s}));
    shoot(u"ChatServices-list-empty"_s);

    AddChatServiceSettingsController *add = openAddService(list);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(rowTexts(add), (QStringList{u": Gtalk, Jabber, Facebook"_s}));
    shoot(u"ChatServices-add-service"_s);

    ASSERT_TRUE(tapRowWithText(add, u"Gtalk"_s));
    auto *form = waitForTopScreen<ConfigureChatServiceController>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title(), u"Gtalk"_s);
    EXPECT_EQ(form->statusRows(), QStringList{u"Login"_s});
    shoot(u"ChatServices-credentials"_s);

    logIn(form, LocalService::kGtalkUser, LocalService::kGtalkPassword);
    // Not waited for: the Login row has to give way to this one by the time logIn returns.
    EXPECT_EQ(form->statusRows(), QStringList{u"Checking Credentials"_s});
    shoot(u"ChatServices-checking-credentials"_s);
    // The password does not stay in the form.
    EXPECT_TRUE(form->passwordItem()->text().isEmpty());

    list = waitForTopScreen<ChatServicesSettingsController>();
    ASSERT_NE(list, nullptr);
    const QString section = u"Gtalk (%1): Disconnect, Remove"_s.arg(LocalService::kGtalkUser);
    // The list can be on top before the connection is ready, so the section is polled for.
    EXPECT_TRUE(waitUntil([&] { return rowTexts(list).contains(section); }))
        << rowTexts(list).join(u" | "_s).toStdString();
    shoot(u"ChatServices-list-with-service"_s);
    // The service's record for this account has to agree with what the list shows.
    EXPECT_EQ(service.addedChatServices(kMe), QList<int>{LocalService::kGtalkServiceId});

    // The added service is no longer offered.
    add = openAddService(list);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(rowTexts(add), (QStringList{u": Jabber, Facebook"_s}));
    // Back to the list, so that the compose screen is not opened over the list of offered
    // services.
    add->navigationController()->popViewControllerAnimated(false);

    // Its buddies (those not offline) are in the compose screen's picker.
    const auto gtalk = registered(LocalService::kGtalkServiceId);
    ASSERT_NE(gtalk, nullptr);
    // The roster holds three buddies and the picker shows two, as the offline one is left out
    // there and not in the roster.
    ASSERT_TRUE(
        waitUntil([&] { return gtalk->rosterObjects() && gtalk->rosterObjects()->size() == 3; }));
    EXPECT_EQ(pickerRows(LocalService::kGtalkServiceId),
              (QStringList{u"Ann Lee (available)"_s, u"Bob Stone (away)"_s}));
}

TEST_F(ChatServicesEndToEndTest, SocialNetworkSignsInThroughItsDialogsAndReconnectsAfterARelaunch)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ChatServicesSettingsController *list = openChatServicesFromLauncher();
    ASSERT_NE(list, nullptr);
    AddChatServiceSettingsController *add = openAddService(list);
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(tapRowWithText(add, u"Facebook"_s));

    // The list closes and the social network's login dialog opens over the Chat Services list.
    auto *login = waitForSocialDialog<SocialNetworkLoginDialog>();
    ASSERT_NE(login, nullptr);
    list = waitForTopScreen<ChatServicesSettingsController>();
    ASSERT_NE(list, nullptr);
    // While the dialog is open the section has this single row, with neither Disconnect nor
    // Remove.
    EXPECT_TRUE(waitUntil([&] { return rowTexts(list).contains(u"Facebook: Connecting..."_s); }));

    // A wrong password keeps the dialog open with the network's message.
    login->emailField()->setFocus();
    input::type(login->emailField(), LocalService::kSocialEmail);
    input::type(login->passwordField(), u"not-the-password"_s);
    shoot(u"Social-login-dialog"_s);
    tap(login->actionButton());
    // Both conditions are needed: the dialog can be used again when it has a message and no
    // request is under way.
    ASSERT_TRUE(waitUntil([&] { return !login->statusText().isEmpty() && !login->isSending(); }));
    EXPECT_EQ(login->statusText(), u"Incorrect email or password"_s);
    // The wrong password is cleared, so the right one is typed below into an empty field; the
    // email is not typed again.
    EXPECT_TRUE(login->passwordField()->text().isEmpty());
    shoot(u"Social-login-wrong-password"_s);

    input::type(login->passwordField(), LocalService::kSocialPassword);
    tap(login->actionButton());

    // The permission is not granted yet: the permission dialog asks for "xmpp_login".
    auto *permission = waitForSocialDialog<SocialNetworkPermissionDialog>();
    ASSERT_NE(permission, nullptr);
    EXPECT_EQ(permission->permission(), u"xmpp_login"_s);
    shoot(u"Social-permission-dialog"_s);
    tap(permission->actionButton());

    // The title carries the name the network gives for the account, not the email used to sign in.
    const QString connected = u"Facebook (%1): Disconnect, Remove"_s.arg(LocalService::kSocialName);
    EXPECT_TRUE(waitUntil([&] { return rowTexts(list).contains(connected); }, 15000))
        << rowTexts(list).join(u" | "_s).toStdString();
    shoot(u"Social-connected"_s);
    EXPECT_TRUE(SocialNetworkDialog::openDialogs().isEmpty());

    // The proxy got the number intact; the key is in an owner-only file, not in the preferences.
    EXPECT_EQ(service.lastProxyMobileNumber(), kMe);
    const QString key = Settings::sharedInstance().facebookSessionKey();
    EXPECT_FALSE(key.isEmpty());
    // The key kept on the device is the one that the service was last given.
    EXPECT_EQ(service.lastSocialSessionKey(), key);
    const QString keyPath = Settings::facebookSessionKeyPath();
    EXPECT_TRUE(QFile::permissions(keyPath) & QFile::ReadOwner);
    // Masks out the read and write bits of group and others and expects nothing to be left: mode
    // 0600 passes, while 0640 would leave ReadGroup and fail.
    EXPECT_EQ(QFile::permissions(keyPath) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(
        UserDefaults::standardUserDefaults().stringForKey(u"facebook_session_key"_s).isEmpty());

    // Relaunch: the registry restores the service from its archive and the push token's arrival
    // reconnects it with the kept key, without any dialog.
    const int connectsBefore = service.chatServiceCalls().count(u"connect_to_service 7"_s);
    // The old screens go first and the routes are mapped again with the delegate as owner, so the
    // screens opened below are new ones. The files on disk stay, as they do over a real relaunch.
    resetScreens();
    mapApplicationScreens(delegate.get());
    Application::sharedInstance().window().show();
    // Drops the registry in memory, so the lookup below has to build it from the archive.
    ChatServiceManager::resetSharedInstanceForTesting();
    // The cast also checks that the archive gives back the social network's own class and not a
    // general chat service.
    const auto restored =
        std::dynamic_pointer_cast<FacebookChatService>(registered(LocalService::kSocialServiceId));
    ASSERT_NE(restored, nullptr);
    // Restoring alone must not connect; that is left to reconnectAll.
    EXPECT_FALSE(restored->isReady());
    // Called directly in place of the push token's arrival.
    ChatServiceManager::sharedInstance().reconnectAll();
    EXPECT_TRUE(waitUntil([&] { return restored->isReady(); }, 15000));
    // One call more than before the relaunch, so the service reconnected once and did not repeat
    // the attempt.
    EXPECT_EQ(service.chatServiceCalls().count(u"connect_to_service 7"_s), connectsBefore + 1);
    EXPECT_TRUE(SocialNetworkDialog::openDialogs().isEmpty());
    // The earlier list went with the old screens, so it is opened and looked up again.
    Navigator::sharedInstance().openURL(ChatServicesSettingsController::kURL);
    list = waitForTopScreen<ChatServicesSettingsController>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(waitUntil([&] { return rowTexts(list).contains(connected); }));
    shoot(u"Social-reconnected-after-relaunch"_s);

    // Remove: the section goes and so does the kept key.
    ASSERT_TRUE(tapRowWithText(list, u"Remove"_s));
    // Compared as a whole: the untitled Add Service section has to be the one thing left.
    EXPECT_TRUE(waitUntil([&] { return rowTexts(list) == QStringList{u": Add Service"_s}; }));
    // Waited for apart from the rows, because the call can reach the service after the list has
    // changed.
    EXPECT_TRUE(
        waitUntil([&] { return service.chatServiceCalls().contains(u"remove_service 7"_s); }));
    EXPECT_TRUE(Settings::sharedInstance().facebookSessionKey().isEmpty());
    EXPECT_FALSE(QFile::exists(keyPath));
    // The session has a file of its own beside the key's, and removal has to delete both.
    EXPECT_FALSE(QFile::exists(SocialNetworkSession::storagePath()));
}

TEST_F(ChatServicesEndToEndTest, OnlineBuddiesAndTheOutsideLinkReachTheList)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    // Without a ready service, Online Buddies says so and opens the list.
    auto *launcher = qobject_cast<FeatureViewController *>(
        Navigator::sharedInstance().openURL(u"tt://features"_s));
    ASSERT_NE(launcher, nullptr);
    ASSERT_TRUE(waitUntil([&] { return launcher->isViewVisible(); }));
    AppLauncherView *view = launcher->launcherView();
    LauncherButton *buddies =
        view->buttonForItem(view->itemWithURL(FeatureViewController::kOnlineBuddiesItemURL));
    // Asserted before the click, which needs a real button.
    ASSERT_NE(buddies, nullptr);
    buddies->click();
    EXPECT_NE(waitForTopScreen<ChatServicesSettingsController>(), nullptr);
    // An alert that is up is closed, so that it does not stay over the inbox opened next.
    if (AlertView *alert = waitForAlert())
        alert->pressButton(0);

    // The outside link, from the inbox.
    Navigator::sharedInstance().openURL(u"tt://header"_s);
    // With the inbox confirmed on top, the list found at the end must come from the link and not
    // from the launcher step.
    ASSERT_NE(waitForTopScreen<HeaderControllerExt>(), nullptr);
    // The delegate gets the link as the system would hand it over, and returns true when it has
    // taken it.
    ASSERT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://chatservices"_s)));
    EXPECT_NE(waitForTopScreen<ChatServicesSettingsController>(), nullptr);
}
