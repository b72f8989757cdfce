/*
 * Exercises one chat service first as a plain object, then through the launched application. The
 * value tests build the service from a dictionary and read back the settings, request parameters,
 * section titles and rows that follow from it. The sign-in tests walk from the launcher to the
 * login dialog, act on it, and wait for the service's flags, the list rows or an alert to change.
 * Both groups share the process-wide Settings object, so tests write the keys and names they
 * depend on before checking results.
 */
#include "Classes/compose/ChatServiceSettingsRows.h"
#include "Classes/shell/network/ApiRequest.h"
#include "platform/foundation/Reachability.h"
#include "tests/app/ChatServicesFixture.h"

#include <gtest/gtest.h>

namespace {

// The id 7 here is the one a later test looks for in the recorded call "connect_to_service 7". The
// service_key entry is what creation copies into the settings as the API key.
QVariantMap socialServiceObject()
{
    return {{u"id"_s, u"7"_s},
            {u"name"_s, u"Facebook"_s},
            {u"authentication_mode"_s, u"Custom"_s},
            {u"service_key"_s, LocalService::kSocialApiKey}};
}

// Flattens the section to its row labels in display order. Items that are neither text nor
// activity rows are skipped, so a comparison against this list says nothing about them.
QStringList socialRowsOf(const ChatService &service)
{
    QStringList rows;
    for (const auto &item : ChatServiceSettingsRows::items(service)) {
        if (const auto text = std::dynamic_pointer_cast<TableTextItem>(item))
            rows << text->text();
        else if (const auto activity = std::dynamic_pointer_cast<TableActivityItem>(item))
            rows << activity->text();
    }
    return rows;
}

} // namespace

// The service's own values, without a server.
class FacebookChatServiceValuesTest : public EngineFixture
{
protected:
    void TearDown() override
    {
        // The network status is static, so a status forced by one test would carry over into the
        // next without this reset.
        Reachability::resetNetworkStatus();
        EngineFixture::TearDown();
    }
};

TEST_F(FacebookChatServiceValuesTest, TheServiceKeyOfTheEntryBecomesTheApiKey)
{
    // Creating the service is the whole action: the key lands in the shared settings as a side
    // effect, with no connect or sign-in.
    const auto service = ChatService::create<FacebookChatService>(socialServiceObject());
    EXPECT_EQ(Settings::sharedInstance().facebookApiKey(), LocalService::kSocialApiKey);
}

TEST_F(FacebookChatServiceValuesTest, TheProxyAddressCarriesTheNumberPercentEncoded)
{
    Settings &settings = Settings::sharedInstance();
    settings.setFacebookProxyUrl(u"https://proxy.test/RestWeb/facebookproxy.aspx"_s);
    // The number holds characters that have a meaning in a query. Left raw, "&x=1" would become a
    // parameter of its own and "+" could be read as a space; encoded, they become %26x%3D1 and
    // %2B.
    settings.setTeravoxPhoneNumber(u"+1 555&x=1"_s);
    EXPECT_EQ(FacebookChatService::sessionProxyUrl(),
              u"https://proxy.test/RestWeb/facebookproxy.aspx?mobileNumber=%2B1%20555%26x%3D1"_s);
    // This address already has a query, so the number is joined with "&" rather than a second "?".
    settings.setFacebookProxyUrl(u"https://proxy.test/p?v=2"_s);
    settings.setTeravoxPhoneNumber(u"+15550001111"_s);
    EXPECT_EQ(FacebookChatService::sessionProxyUrl(),
              u"https://proxy.test/p?v=2&mobileNumber=%2B15550001111"_s);
}

TEST_F(FacebookChatServiceValuesTest, TheConnectGateNeedsThePushTokenAndAKey)
{
    Settings &settings = Settings::sharedInstance();
    // A stored key without a push token must not send, and the key must then stay out of the
    // request too: an absent session_key reads back as an empty string, which matches the empty
    // sentKey.
    const struct
    {
        bool pushToken;
        QString storedKey;
        bool sends;
        QString sentKey;
    } cases[] = {
        {false, {}, false, {}},
        {false, u"stored"_s, false, {}},
        {true, {}, false, {}},
        {true, u"stored"_s, true, u"stored"_s},
    };
    for (const auto &entry : cases) {
        // Both values are written on every round because the settings outlive the round; otherwise
        // a token or key from an earlier row would decide a later one.
        settings.setEncodedPushNotificationToken(entry.pushToken ? u"token"_s : QString());
        settings.setFacebookSessionKey(entry.storedKey);
        const auto service = ChatService::create<FacebookChatService>(socialServiceObject());
        auto request = ApiRequest::apiRequestWithMethodName(u"connect_to_service"_s, nullptr);
        EXPECT_EQ(service->addServiceSpecificApiRequestParameters(request.get()), entry.sends);
        EXPECT_EQ(request->parameters().value(u"session_key"_s).toString(), entry.sentKey);
        EXPECT_FALSE(request->parameters().contains(u"session_secret"_s));
    }
}

TEST_F(FacebookChatServiceValuesTest, TheSectionFollowsTheStateAndTheNetwork)
{
    Settings &settings = Settings::sharedInstance();
    // With no stored name and no live one, the ready title further down falls back to "N/A".
    settings.setFacebookUsername(QString());
    const auto service = ChatService::create<FacebookChatService>(socialServiceObject());
    Reachability::setNetworkStatus(Reachability::ReachableViaWiFi);
    EXPECT_EQ(ChatServiceSettingsRows::sectionTitle(*service), u"Facebook Not Ready"_s);
    EXPECT_EQ(socialRowsOf(*service), (QStringList{u"Connect"_s, u"Remove"_s}));
    // Losing the network removes Connect but keeps Remove. The status stays unreachable for the
    // rest of the test, so the later rows also show that Disconnect does not depend on the
    // network.
    Reachability::setNetworkStatus(Reachability::NotReachable);
    EXPECT_EQ(socialRowsOf(*service), QStringList{u"Remove"_s});

    // While connecting, the activity row replaces every other row and the title drops its suffix.
    service->setIsConnecting(true);
    EXPECT_EQ(ChatServiceSettingsRows::sectionTitle(*service), u"Facebook"_s);
    EXPECT_EQ(socialRowsOf(*service), QStringList{u"Connecting..."_s});

    service->setIsConnecting(false);
    service->setIsReady(true);
    EXPECT_EQ(ChatServiceSettingsRows::sectionTitle(*service), u"Facebook (N/A)"_s);
    EXPECT_EQ(socialRowsOf(*service), (QStringList{u"Disconnect"_s, u"Remove"_s}));
    settings.setFacebookUsername(u"Stored Name"_s);
    EXPECT_EQ(ChatServiceSettingsRows::sectionTitle(*service), u"Facebook (Stored Name)"_s);
    // The stored name is still set here, so this shows that the live name wins over it.
    service->setFbUsername(u"Live Name"_s);
    EXPECT_EQ(ChatServiceSettingsRows::sectionTitle(*service), u"Facebook (Live Name)"_s);
}

TEST_F(FacebookChatServiceValuesTest, TheSessionKeyIsNeverInThePreferences)
{
    Settings &settings = Settings::sharedInstance();
    // A key an older build left in the preferences moves to the owner-only file.
    UserDefaults::standardUserDefaults().setString(u"facebook_session_key"_s, u"legacy"_s);
    EXPECT_EQ(settings.facebookSessionKey(), u"legacy"_s);
    EXPECT_TRUE(
        UserDefaults::standardUserDefaults().stringForKey(u"facebook_session_key"_s).isEmpty());
    // The preference is already empty by now, so this second read can only be answered from the
    // file.
    EXPECT_EQ(settings.facebookSessionKey(), u"legacy"_s);
    const QString path = Settings::facebookSessionKeyPath();
    // Masks the permissions down to the group and other read and write bits; an empty result means
    // none of them is set.
    EXPECT_EQ(QFile::permissions(path) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // A file left readable by others is narrowed before it is read.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_EQ(settings.facebookSessionKey(), u"legacy"_s);
    EXPECT_FALSE(QFile::permissions(path) & QFile::ReadOther);
    // Storing a null key deletes the file instead of leaving an empty one behind.
    settings.setFacebookSessionKey(QString());
    EXPECT_FALSE(QFile::exists(path));
}

// The sign-in's failures against the local service and the real launch.
class FacebookChatServiceTest : public ChatServicesFixture
{
protected:
    // Starts adding the social network from the Add Service list; answers the login dialog.
    SocialNetworkLoginDialog *startAdding()
    {
        // Uses EXPECT with explicit null returns because the ASSERT macros need a function
        // returning void. Callers must check the result for null before using the dialog.
        ChatServicesSettingsController *list = openChatServicesFromLauncher();
        EXPECT_NE(list, nullptr);
        if (!list)
            return nullptr;
        AddChatServiceSettingsController *add = openAddService(list);
        EXPECT_NE(add, nullptr);
        if (!add)
            return nullptr;
        EXPECT_TRUE(tapRowWithText(add, u"Facebook"_s));
        return waitForSocialDialog<SocialNetworkLoginDialog>();
    }

    // Returns right after the click. The sign-in goes on asynchronously, so callers wait for a
    // dialog, a flag or an alert before checking its outcome.
    void signIn(SocialNetworkLoginDialog *login)
    {
        input::type(login->emailField(), LocalService::kSocialEmail);
        input::type(login->passwordField(), LocalService::kSocialPassword);
        login->actionButton()->click();
    }

    std::shared_ptr<FacebookChatService> social() const
    {
        // Looks the service up anew on each call, so a condition polled by waitUntil sees the
        // currently registered object. The cast gives null for a service of another type.
        return std::dynamic_pointer_cast<FacebookChatService>(
            registered(LocalService::kSocialServiceId));
    }
};

TEST_F(FacebookChatServiceTest, ACancelledLoginLeavesAServiceThatCanConnectAgain)
{
    // A fatal failure inside launch() only leaves that function; this wrapper makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(launch());
    SocialNetworkLoginDialog *login = startAdding();
    ASSERT_NE(login, nullptr);
    login->cancelButton()->click();
    auto *list = waitForTopScreen<ChatServicesSettingsController>();
    ASSERT_NE(list, nullptr);
    // Cancelling keeps the service registered, which is why its section can offer Connect again.
    // The rows are polled because the list may refresh after it has become the top screen.
    EXPECT_TRUE(waitUntil(
        [&] { return rowTexts(list).contains(u"Facebook Not Ready: Connect, Remove"_s); }));
    EXPECT_FALSE(social()->isConnecting());
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    shoot(u"Social-not-ready"_s);

    // Connect opens the login again; this time with the permission granted already, no
    // permission dialog is needed.
    service.setSocialPermissionGranted(true);
    ASSERT_TRUE(tapRowWithText(list, u"Connect"_s));
    login = waitForSocialDialog<SocialNetworkLoginDialog>();
    ASSERT_NE(login, nullptr);
    signIn(login);
    // The longer limit covers the whole chain from the submitted login to the finished connection.
    EXPECT_TRUE(waitUntil([&] { return social()->isReady(); }, 15000));
    EXPECT_TRUE(waitUntil([&] {
        return rowTexts(list).contains(
            u"Facebook (%1): Disconnect, Remove"_s.arg(LocalService::kSocialName));
    }));
    EXPECT_TRUE(SocialNetworkDialog::openDialogs().isEmpty());
}

TEST_F(FacebookChatServiceTest, RefusingThePermissionLeavesTheServiceNotReady)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    SocialNetworkLoginDialog *login = startAdding();
    ASSERT_NE(login, nullptr);
    signIn(login);
    auto *permission = waitForSocialDialog<SocialNetworkPermissionDialog>();
    ASSERT_NE(permission, nullptr);
    permission->cancelButton()->click();
    // Wait for connecting to end before looking at the recorded calls; checked earlier, the
    // missing connect call could just mean it had not been made yet.
    EXPECT_TRUE(waitUntil([&] { return !social()->isConnecting(); }));
    EXPECT_FALSE(social()->isReady());
    EXPECT_FALSE(service.chatServiceCalls().contains(u"connect_to_service 7"_s));
}

TEST_F(FacebookChatServiceTest, AFailedSocialRequestIsShownAndForgetsTheKept)
{
    // Seeds a key before the launch so that the empty key at the end proves the failed request
    // erased it, rather than that none was ever stored.
    Settings::sharedInstance().setFacebookSessionKey(u"an-older-key"_s);
    service.setSocialMethodFailure(u"Service temporarily unavailable"_s);
    ASSERT_NO_FATAL_FAILURE(launch());
    SocialNetworkLoginDialog *login = startAdding();
    ASSERT_NE(login, nullptr);
    signIn(login);
    AlertView *alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), u"Service temporarily unavailable"_s);
    shoot(u"Social-request-failed"_s);
    // Read without waiting: by the time the alert is visible, the service must already have left
    // its connecting state.
    EXPECT_FALSE(social()->isConnecting());
    EXPECT_FALSE(social()->isReady());
    EXPECT_TRUE(Settings::sharedInstance().facebookSessionKey().isEmpty());
}
