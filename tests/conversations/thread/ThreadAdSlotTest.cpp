#include "ThreadScreenFixture.h"

#include "Classes/conversations/BannerSlot.h"
#include "Classes/shell/ads/AdLandingController.h"
#include "Classes/shell/ads/NetworkAdView.h"
#include "Classes/shell/ads/QzAdManager.h"
#include "platform/services/AdNetworkSdk.h"
#include "platform/ui/app/Keyboard.h"
#include "platform/ui/text/TextEditor.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/fakeservice/FakeService.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTest>

namespace {

// A network's banner answer: a plain picture and the landing address.
FakeService::Reply threadBannerReply(const QString &landing, int delayMs)
{
    QImage image(640, 100, QImage::Format_RGB32);
    image.fill(QColor(40, 140, 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    FakeService::Reply reply;
    reply.contentType = "application/json";
    reply.delayMs = delayMs;
    reply.body = QJsonDocument(QJsonObject{{u"picture"_s, QString::fromLatin1(png.toBase64())},
                                           {u"landing"_s, landing}})
                     .toJson();
    return reply;
}

// The thread screen's banner slot over a banner network on this machine ("AdNetworks" "smaato").
class ThreadAdSlotTest : public ThreadScreenFixture
{
protected:
    void SetUp() override
    {
        ThreadScreenFixture::SetUp();
        ASSERT_TRUE(service.startWithCertificate(authority.serverIdentity()));
        qputenv("KOLVO_AD_SERVER",
                u"127.0.0.1:%1"_s.arg(QUrl(service.urlForPath(u"/"_s)).port()).toUtf8());
        FakeService::Reply page;
        page.contentType = "text/html; charset=utf-8";
        page.body = "<html><head><title>Offer</title></head><body>The offer</body></html>";
        service.setReply(u"/landing"_s, page);
        service.setReply(u"/ads/smaato/banner"_s,
                         threadBannerReply(service.urlForPath(u"/landing"_s), 0));
        AdNetworkSdk::resetForTesting();
        QzAdManager::resetSharedInstanceForTesting();
        Settings::sharedInstance().setInitializedSettings({{u"AdNetworks"_s, u"smaato"_s}});
        QzAdManager::sharedInstance();
    }

    void TearDown() override
    {
        resetScreens();
        Keyboard::resetForTesting();
        QzAdManager::resetSharedInstanceForTesting();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AdNetworkSdk::resetForTesting();
        qunsetenv("KOLVO_AD_SERVER");
        service.stop();
        ThreadScreenFixture::TearDown();
    }

    static NetworkAdView *banner(BubbleController *screen)
    {
        return qobject_cast<NetworkAdView *>(screen->adSlot()->qzAdBanner());
    }

    TrustedAuthority authority;
    FakeService service;
};

// A banner that arrives while the keyboard covers the bottom stays below until the keyboard goes;
// then the send bar moves up by the banner's height and the banner takes the bottom strip.
TEST_F(ThreadAdSlotTest, ABannerArrivingUnderTheKeyboardIsPlacedWhenTheKeyboardHides)
{
    Keyboard::sharedInstance().setSizes(QSize(320, 216), QSize(480, 162));
    service.setReply(u"/ads/smaato/banner"_s,
                     threadBannerReply(service.urlForPath(u"/landing"_s), 400));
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
