/*
 * Maps the application's real screens and follows URLs and launcher presses to the screen that
 * opens, or checks that none does. The fixture object is the owner of the mappings:
 * mapApplicationScreens registers them under it, and removeAllURLs with the same pointer takes
 * them away at the end of a test. Since web addresses fall through to a catch-all pattern, an
 * unmapped internal URL could end up in an empty web page, so the launcher test searches all the
 * stacks for one.
 */
#include "tests/shell/ScreenFixture.h"

#include "Classes/account/settings/SettingsController.h"
#include "Classes/app/ApplicationLaunchComponents.h"
#include "Classes/app/ApplicationURLMap.h"
#include "Classes/compose/chatservices/ChatServicesSettingsController.h"
#include "Classes/compose/contacts/ContactUploaderNewController.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/launcher/AppLauncherView.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "Classes/shell/screens/WebController.h"
#include "Classes/store/sharing/TellAFriendController.h"
#include "platform/ui/controls/LauncherButton.h"
#include "tests/support/LogLines.h"

class ApplicationURLMapTest : public ScreenFixture
{
};

TEST_F(ApplicationURLMapTest, UnmappedWebURLsOpenTheWebPageScreen)
{
    shownWindow();
    mapApplicationScreens(this);
    Navigator &navigator = Navigator::sharedInstance();
    // The catch-all pattern has exactly one owner, this fixture, so removing that owner's URLs
    // below must leave it unmapped.
    EXPECT_EQ(navigator.urlMap().ownerCount(u"*"_s), 1);

    // The page does not have to load: only the class of the screen and the URL it was given are
    // checked.
    auto *page = qobject_cast<WebController *>(navigator.openURL(u"http://127.0.0.1:9/coverage"_s));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->URL(), QUrl(u"http://127.0.0.1:9/coverage"_s));

    // The owner gives the patterns back when it goes.
    navigator.urlMap().removeAllURLs(this);
    EXPECT_FALSE(navigator.urlMap().isMapped(u"*"_s));
}

namespace {

// Every screen of the window's stacks, modal ones included.
QList<ViewController *> screensOnShow()
{
    QList<ViewController *> screens;
    QList<ViewController *> pending{Navigator::sharedInstance().rootViewController()};
    while (!pending.isEmpty()) {
        // Screens are taken from the front and their modal screen and stack are added at the back,
        // so the walk ends once all that can be reached from the root has been listed.
        ViewController *screen = pending.takeFirst();
        if (!screen)
            continue;
        screens.append(screen);
        // Added without a test for null; an absent modal screen is skipped when its turn comes, as
        // is a missing root.
        pending.append(screen->modalViewController());
        if (auto *navigation = qobject_cast<NavigationController *>(screen))
            pending.append(navigation->viewControllers());
    }
    return screens;
}

// Looks at every listed screen and not just the top one, so a web page hidden under another screen
// is found too.
bool showsAWebPage()
{
    for (ViewController *screen : screensOnShow()) {
        if (qobject_cast<WebController *>(screen))
            return true;
    }
    return false;
}

} // namespace

// The launcher's items whose screens the program does not have open nothing: no empty web page
// is pushed for them, and the log says what was asked for. The inbox's and the launcher's Online
// Buddies, without a ready chat service, open the chat services' list.
TEST_F(ApplicationURLMapTest, LauncherItemsAndOnlineBuddiesWithoutTheirScreenOpenNothing)
{
    shownWindow();
    mapApplicationScreens(this);
    Navigator &navigator = Navigator::sharedInstance();
    auto *inbox = qobject_cast<HeaderControllerExt *>(navigator.openURL(u"tt://header"_s));
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(waitUntil([&] { return inbox->isViewVisible(); }));
    const LogLines logLines;

    // The inbox's Online Buddies, without a ready chat service, opens the chat services' list.
    ASSERT_NE(inbox->onlineBuddiesButton(), nullptr);
    inbox->onlineBuddiesButton()->trigger();
    // Dialogs raised by the press are dismissed so that they do not stay over the screens used
    // next.
    for (DialogView *dialog : DialogView::visibleDialogs())
        dialog->dismissWithClickedButtonIndex(-1, false);
    // This screen is waited for, as it need not be on top as soon as the button has been
    // triggered.
    EXPECT_TRUE(waitUntil([&] {
        return qobject_cast<ChatServicesSettingsController *>(navigator.topViewController());
    }));
    EXPECT_FALSE(showsAWebPage());
    // Returns to the inbox, so that the launcher opens directly over it and takes the second place
    // in the stack, which the last check relies on.
    navigator.openURL(u"tt://header"_s);

    auto *features = qobject_cast<FeatureViewController *>(navigator.openURL(u"tt://features"_s));
    ASSERT_NE(features, nullptr);
    ASSERT_TRUE(waitUntil([&] { return features->isViewVisible(); }));
    AppLauncherView *launcher = features->launcherView();
    for (const FeatureItem &item : FeatureViewController::featureItems()) {
        // Items whose screens exist: Tarnel's away screen (AwayAndVicinaRoutesTest), the contacts
        // upload and Tell-A-Friend (below).
        static const QStringList withScreens{u"tt://settings/away"_s, u"tt://uploadContacts"_s,
                                             u"tt://tellAFriend"_s};
        // The chat services' list and its Online Buddies fallback have their screen too
        // (ChatServicesEndToEndTest).
        if (item.URL == FeatureViewController::kVicinaItemURL ||
            item.URL.startsWith(u"tt://compose/"_s) || withScreens.contains(item.URL) ||
            item.URL == SettingsController::kURL ||
            item.URL == FeatureViewController::kOnlineBuddiesItemURL ||
            item.URL == ChatServicesSettingsController::kURL || item.URL == u"tt://store"_s)
            continue;
        SCOPED_TRACE(item.title.toStdString());
        LauncherButton *button = launcher->buttonForItem(launcher->itemWithURL(item.URL));
        ASSERT_NE(button, nullptr);
        // Taken before the click, so growth of the log afterwards belongs to this item and not to
        // an earlier one.
        const qsizetype logged = logLines.all().size();
        button->click();
        for (DialogView *dialog : DialogView::visibleDialogs())
            dialog->dismissWithClickedButtonIndex(-1, false);
        // The launcher itself must still be on top, so a screen of any kind pushed by the item
        // fails here, not only a web page.
        EXPECT_EQ(navigator.topViewController(), features);
        EXPECT_FALSE(showsAWebPage());
        EXPECT_GT(logLines.all().size(), logged);
        // More log lines alone could come from anything; this asks for a warning that holds both
        // the phrase and this item's own URL.
        EXPECT_FALSE(
            logLines.matching(u"warning"_s, {u"nothing is mapped to"_s, item.URL}).isEmpty())
            << logLines.all().join(u'\n').toStdString();
    }
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"launcher-unmapped-items"_s);

    // Tell-A-Friend has its screen: the launcher's item opens it over the launcher.
    launcher->buttonForItem(launcher->itemWithURL(u"tt://tellAFriend"_s))->click();
    auto *tellAFriend = qobject_cast<TellAFriendController *>(navigator.topViewController());
    ASSERT_NE(tellAFriend, nullptr);
    // The stack is inbox, launcher, Tell-A-Friend, so index 1 is the launcher. value() gives null
    // for a stack that is too short, which fails the check instead of reading out of range.
    EXPECT_EQ(tellAFriend->navigationController()->viewControllers().value(1), features);
    navigator.urlMap().removeAllURLs(this);
}

TEST_F(ApplicationURLMapTest, TheLaunchersUploadItemPushesTheContactsUploadOverTheLauncher)
{
    shownWindow();
    mapApplicationScreens(this);
    Navigator &navigator = Navigator::sharedInstance();
    ASSERT_NE(navigator.openURL(u"tt://header"_s), nullptr);
    auto *features = qobject_cast<FeatureViewController *>(navigator.openURL(u"tt://features"_s));
    ASSERT_NE(features, nullptr);
    // The launcher has to be visible before its button is looked up and clicked.
    ASSERT_TRUE(waitUntil([&] { return features->isViewVisible(); }));
    AppLauncherView *launcher = features->launcherView();
    LauncherButton *button =
        launcher->buttonForItem(launcher->itemWithURL(u"tt://uploadContacts"_s));
    ASSERT_NE(button, nullptr);
    button->click();
    auto *upload = qobject_cast<ContactUploaderNewController *>(navigator.topViewController());
    ASSERT_NE(upload, nullptr);
    // Sharing the launcher's navigation controller shows that the screen was pushed on the same
    // stack, not presented with one of its own.
    EXPECT_EQ(upload->navigationController(), features->navigationController());
    // The launch components know the upload screen by its class name in text, which the compiler
    // cannot check. Renaming the class without changing that text fails here.
    EXPECT_EQ(screenClassName<ContactUploaderNewController>(),
              ApplicationLaunchComponents().screenClasses().contactUploaderScreen());
    navigator.urlMap().removeAllURLs(this);
}
