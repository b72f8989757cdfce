#include "ThreadScreenFixture.h"
#include "tests/conversations/AdSlotFixture.h"

#include "Classes/conversations/BannerSlot.h"
#include "Classes/shell/ads/AdLandingController.h"
#include "Classes/shell/ads/NetworkAdView.h"
#include "platform/ui/app/Keyboard.h"
#include "platform/ui/text/TextEditor.h"
#include "tests/support/Screenshots.h"

#include <QTest>

namespace {

// The thread screen's banner slot over a banner network on this machine.
class ThreadAdSlotTest : public AdSlotFixture<ThreadScreenFixture>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AdSlotFixture::SetUp());
        service.setReply(u"/ads/smaato/banner"_s, threadBannerReply(0));
        QzAdManager::sharedInstance();
    }

    // A network's banner answer, `delayMs` late: a plain picture.
    FakeService::Reply threadBannerReply(int delayMs) const
    {
        QImage image(640, 100, QImage::Format_RGB32);
        image.fill(QColor(40, 140, 90));
        return bannerReply(image, landingUrl(), delayMs);
    }

    static NetworkAdView *banner(BubbleController *screen)
    {
        return qobject_cast<NetworkAdView *>(screen->adSlot()->qzAdBanner());
    }
};

// A banner that arrives while the keyboard covers the bottom stays below until the keyboard goes;
// then the send bar moves up by the banner's height and the banner takes the bottom strip.
TEST_F(ThreadAdSlotTest, ABannerArrivingUnderTheKeyboardIsPlacedWhenTheKeyboardHides)
{
    Keyboard::sharedInstance().setSizes(QSize(320, 216), QSize(480, 162));
    service.setReply(u"/ads/smaato/banner"_s, threadBannerReply(400));
    const int thread = makeThread({});
    ApplicationWindow &window = Application::sharedInstance().window();
    BubbleController *screen = showThread(thread);
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    ASSERT_NE(banner(screen), nullptr);
    ASSERT_FALSE(banner(screen)->bannerLoaded());
    const int height = screen->view()->height();
    SendBar *bar = screen->sendBar();

    UserInput::clickInWindow(bar->textEditor());
    ASSERT_TRUE(waitUntil([&] { return screen->keyboardVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return banner(screen)->bannerLoaded(); }));
    QCoreApplication::processEvents();
    // Above the keyboard, and the banner still waits below the screen.
    EXPECT_EQ(bar->geometry().bottom() + 1, height - 216);
    EXPECT_EQ(banner(screen)->geometry().top(), height);
    EXPECT_TRUE(saveScreenshot(window.grab().toImage(), u"thread-banner-under-keyboard"_s));

    bar->textEditor()->clearFocus();
    ASSERT_TRUE(waitUntil([&] { return !screen->keyboardVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return bar->geometry().bottom() + 1 == height - 50; }))
        << bar->geometry().bottom();
    EXPECT_EQ(banner(screen)->geometry(), QRect(0, height - 50, 320, 50));
    EXPECT_EQ(screen->adSlot()->adFiller()->geometry(),
              QRect(0, height - 50, screen->view()->width(), 50));
    EXPECT_EQ(screen->tableView()->geometry().bottom() + 1, bar->geometry().top());
    EXPECT_TRUE(saveScreenshot(window.grab().toImage(), u"thread-banner-after-keyboard"_s));
}

// Closing the banner's landing page marks the thread read again (messages may have come while
// the page was open) and starts the ad manager's checks again.
TEST_F(ThreadAdSlotTest, ClosingTheLandingPageResetsTheUnreadCountAndResumesTheChecks)
{
    const int thread = makeThread({});
    BubbleController *screen = showThread(thread);
    ASSERT_TRUE(waitUntil([&] { return banner(screen) && banner(screen)->bannerLoaded(); }));
    QCoreApplication::processEvents();
    NetworkAdView *shown = banner(screen);
    // The screen resets the count on its worker.
    EXPECT_TRUE(waitUntil([&] { return unreadCount(thread) == 0; }));

    QTest::mouseClick(shown->getBanner(), Qt::LeftButton);
    ASSERT_NE(shown->landingPage(), nullptr);
    EXPECT_FALSE(QzAdManager::sharedInstance().isStatusCheckPending());
    // The banner waits with its next picture while the page is open.
    EXPECT_TRUE(shown->bannerClient()->isPaused());
    // A message arrives while the page is open.
    exec(u"UPDATE threads SET unread_message_count = 2 WHERE thread_id = ?"_s, {thread});
    ASSERT_EQ(unreadCount(thread), 2);

    shown->landingPage()->doneButton()->trigger();
    EXPECT_TRUE(waitUntil([&] { return unreadCount(thread) == 0; }));
    EXPECT_TRUE(QzAdManager::sharedInstance().isStatusCheckPending());
    EXPECT_FALSE(shown->actionInProgress());
    EXPECT_FALSE(shown->bannerClient()->isPaused());
    ASSERT_TRUE(
        waitUntil([&] { return Navigator::sharedInstance().modalViewController() == nullptr; }));
    EXPECT_EQ(banner(screen), shown);
}

} // namespace
