#include "tests/shell/ScreenFixture.h"

#include "Classes/app/ApplicationURLMap.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "Classes/conversations/thread/MessageViewController.h"

// The conversation screens that the navigation map names open as their own classes.
class ConversationScreensURLMapTest : public ScreenFixture
{
};

TEST_F(ConversationScreensURLMapTest, TheInboxTheLauncherAndThePagerOpenByTheirURLs)
{
    shownWindow();
    mapApplicationScreens(this);
    Navigator &navigator = Navigator::sharedInstance();

    // The inbox is a screen of its own, no longer a web page.
    auto *inbox = qobject_cast<HeaderControllerExt *>(navigator.openURL(u"tt://header"_s));
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(navigator.topViewController(), inbox);

    auto *features = qobject_cast<FeatureViewController *>(navigator.openURL(u"tt://features"_s));
    ASSERT_NE(features, nullptr);
    EXPECT_EQ(navigator.topViewController(), features);

    auto *pager = qobject_cast<MessageViewController *>(navigator.openURL(u"tt://message/ann"_s));
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(navigator.topViewController(), pager);
    navigator.urlMap().removeAllURLs(this);
}
