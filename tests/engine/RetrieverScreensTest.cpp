#include "RetrieverFixture.h"
#include "platform/ui/ViewControllerRegistry.h"
#include "tests/support/ScreenReset.h"

// The receive pass with screens in the window: the thread screen on top changes the unread rule
// and the arrival sound, and a product's detail screen keeps the pushed thread from opening.

namespace {

// The thread screen as the receive pass sees it: by its class name and its thread id.
class BubbleController : public ViewController
{
    Q_OBJECT

public:
    explicit BubbleController(int threadId) : m_threadId(threadId) {}
    QVariantMap snapshotFields() const override { return {{u"threadId"_s, m_threadId}}; }

private:
    int m_threadId = 0;
};

class ProductDetailController : public ViewController
{
    Q_OBJECT
};

} // namespace

class RetrieverScreensTest : public RetrieverTest
{
protected:
    void TearDown() override
    {
        resetScreens();
        RetrieverTest::TearDown();
    }

    // Opens a screen in the window: "tt://thread/<id>" a thread screen, "tt://product" a
    // product's detail screen.
    void showScreen(const QString &url)
    {
        if (!m_screensMapped) {
            resetScreens();
            Application::sharedInstance().window().makeKeyAndVisible();
            auto &registry = ViewControllerRegistry::sharedInstance();
            registry.registerClass(
                u"BubbleController"_s, u"initWithThreadId:"_s,
                [](const QString &argument, const QVariantMap &) -> ViewController * {
                    return new BubbleController(argument.toInt());
                });
            registry.registerClass(u"ProductDetailController"_s, QString(),
                                   [](const QString &, const QVariantMap &) -> ViewController * {
                                       return new ProductDetailController;
                                   });
            URLMap &map = Navigator::sharedInstance().urlMap();
            map.fromSharedViewController(this, u"tt://thread/(initWithThreadId:)"_s,
                                         u"BubbleController"_s);
            map.fromModalViewController(this, u"tt://product"_s, u"ProductDetailController"_s);
            m_screensMapped = true;
        }
        Navigator::sharedInstance().openURL(url);
        drain();
    }

    static ScreenSnapshot top() { return Navigator::sharedInstance().topScreenSnapshot(); }

private:
    bool m_screensMapped = false;
};

TEST_F(RetrieverScreensTest, OpenThreadScreenKeepsItsUnreadCountAndChoosesTheInAppSound)
{
    Settings::sharedInstance().setPendingSoundFile(u"pending.caf"_s);
    const QString unreadMessage = u"is_new=\"True\" time_stamp=\"2011-03-04 18:00:00.000\""_s;
    runPass(inbound(unreadMessage, u"81"_s));
    ASSERT_EQ(countRows(u"threads"_s), 1);
    const int threadId = rows(u"SELECT thread_id FROM threads"_s).value(0).value(0).toInt();
    EXPECT_EQ(unreadCounts(), u"1"_s);
    EXPECT_EQ(SoundPlayer::sharedInstance().playedSounds(), QStringList{u"pending.caf"_s});

    // The sender's thread is on screen: the message is read as it arrives.
    SoundPlayer::resetForTesting();
    showScreen(u"tt://thread/%1"_s.arg(threadId));
    ASSERT_TRUE(top().isMemberOfClass(u"BubbleController"_s));
    runPass(inbound(unreadMessage, u"82"_s));
    EXPECT_EQ(countRows(u"messages"_s), 2);
    EXPECT_EQ(unreadCounts(), u"1"_s);
    EXPECT_EQ(SoundPlayer::sharedInstance().playedSounds(),
              QStringList{Settings::sharedInstance().inAppRecvSoundFile()});

    // Another thread on screen: the count rises, and the in-app sound still plays.
    SoundPlayer::resetForTesting();
    showScreen(u"tt://thread/%1"_s.arg(threadId + 100));
    runPass(inbound(unreadMessage, u"83"_s));
    EXPECT_EQ(unreadCounts(), u"2"_s);
    EXPECT_EQ(SoundPlayer::sharedInstance().playedSounds(),
              QStringList{Settings::sharedInstance().inAppRecvSoundFile()});
}

TEST_F(RetrieverScreensTest, PushedMessageThreadOpensUnlessAProductIsOnScreen)
{
    hooks->pushedThread = 5;
    showScreen(u"tt://product"_s);
    ASSERT_TRUE(top().isMemberOfClass(u"ProductDetailController"_s));
    Retriever::setInitialServerMessageId(4294967301LL);
    runPass(kNormalReply);
    EXPECT_TRUE(top().isMemberOfClass(u"ProductDetailController"_s));
    EXPECT_EQ(Retriever::initialServerMessageId(), 0);

    showScreen(u"tt://thread/1"_s);
    ASSERT_TRUE(top().isMemberOfClass(u"BubbleController"_s));
    Retriever::setInitialServerMessageId(4294967302LL);
    runPass(inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, u"91"_s));
    EXPECT_TRUE(top().isMemberOfClass(u"BubbleController"_s));
    EXPECT_EQ(top().fields.value(u"threadId"_s).toInt(), 5);
    EXPECT_EQ(hooks->asked.last(), 4294967302LL);
}

#include "RetrieverScreensTest.moc"
