/*
 * Opens a thread by its URL and checks that the engine, which asks through ScreenHooks, sees that
 * thread on top. The test maps the screens and binds the hooks itself, because no full launch runs
 * here.
 */
#include "tests/shell/ScreenFixture.h"

#include "Classes/app/ApplicationHooks.h"
#include "Classes/app/ApplicationURLMap.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/engine/ScreenHooks.h"

class ThreadScreenRouteTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        markLaunchedBefore();
        // The real bundle, for its database script.
        qunsetenv("KOLVO_RESOURCES");
        // Reset after the variable is removed, so the bundle is located anew before the database
        // needs its script.
        Bundle::resetForTesting();
        ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(true), 0);
    }
    void TearDown() override
    {
        // Drops the hooks bound by the test before the fixture below them is torn down.
        ScreenHooks::setShared(nullptr);
        ScreenFixture::TearDown();
    }
};

TEST_F(ThreadScreenRouteTest, ThreadURLOpensTheThreadScreenThatTheEngineSeesOnTop)
{
    shownWindow();
    mapApplicationScreens(this);
    bindApplicationHooks();
    EXPECT_EQ(ScreenHooks::shared()->topScreen().kind, ScreenHooks::TopScreenKind::Other);

    auto *screen =
        qobject_cast<BubbleController *>(Navigator::sharedInstance().openURL(u"tt://thread/12"_s));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->threadId(), 12);
    ASSERT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
    // The hooks answer from a snapshot, so it is refreshed once the screen is visible.
    Navigator::sharedInstance().refreshTopScreenSnapshot();
    const ScreenHooks::TopScreen top = ScreenHooks::shared()->topScreen();
    EXPECT_EQ(top.kind, ScreenHooks::TopScreenKind::Thread);
    EXPECT_EQ(top.threadId, 12);
}
