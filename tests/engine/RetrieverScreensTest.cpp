#include "Classes/app/ApplicationHooks.h"
#include "Classes/engine/ScreenHooks.h"
#include "RetrieverFixture.h"
#include "platform/ui/navigation/ScreenRegistration.h"
#include "tests/support/ScreenReset.h"

// The receive pass with screens in the window: the thread screen on top changes the unread rule
// and the arrival sound, and a product's detail screen keeps the pushed thread from opening.

namespace {

// Stands for the thread screen: the receive pass knows it by the type bound at launch and by
// its thread id, never by a class name of its own.
class ThreadTestScreen : public ViewController
{
    Q_OBJECT

public:
    explicit ThreadTestScreen(int threadId) : m_threadId(threadId) {}
    QVariantMap snapshotFields() const override { return {{u"threadId"_s, m_threadId}}; }

private:
    int m_threadId = 0;
};

class ProductTestScreen : public ViewController
{
    Q_OBJECT
};

} // namespace

class RetrieverScreensTest : public RetrieverTest
{
protected:
    void SetUp() override
    {
        RetrieverTest::SetUp();
        bindApplicationHooks(ScreenClasses()
                                 .withThreadScreen<ThreadTestScreen>()
                                 .withProductDetailScreen<ProductTestScreen>());
    }

    void TearDown() override
    {
        ScreenHooks::setShared(nullptr);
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
            registerScreen<ThreadTestScreen>(this, u"tt://thread/(initWithThreadId:)"_s,
                                             [](const QString &argument, const QVariantMap &) {
                                                 return new ThreadTestScreen(argument.toInt());
                                             });
            registerScreen<ProductTestScreen>(
                this, u"tt://product"_s,
                [](const QString &, const QVariantMap &) { return new ProductTestScreen; },
                {ScreenKind::Modal, QString()});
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
    Settings::sharedInstance().setPendingSoundFile(u"crystal.caf"_s);
    const QString unreadMessage = u"is_new=\"True\" time_stamp=\"2011-03-04 18:00:00.000\""_s;
    runPass(inbound(unreadMessage, u"81"_s));
    ASSERT_EQ(countRows(u"threads"_s), 1);
    const int threadId = rows(u"SELECT thread_id FROM threads"_s).value(0).value(0).toInt();
    EXPECT_EQ(unreadCounts(), u"1"_s);
    EXPECT_EQ(sounds->playedFiles(), QStringList{u"crystal.wav"_s});

    // The sender's thread is on screen: the message is read as it arrives.
    listenToSounds();
    showScreen(u"tt://thread/%1"_s.arg(threadId));
    ASSERT_TRUE(top().isMemberOfClass(screenClassName<ThreadTestScreen>()));
    runPass(inbound(unreadMessage, u"82"_s));
    EXPECT_EQ(countRows(u"messages"_s), 2);
    EXPECT_EQ(unreadCounts(), u"1"_s);
    EXPECT_EQ(sounds->playedFiles(),
              QStringList{fileOf(Settings::sharedInstance().inAppRecvSoundFile())});

    // Another thread on screen: the count rises, and the in-app sound still plays.
    listenToSounds();
    showScreen(u"tt://thread/%1"_s.arg(threadId + 100));
    runPass(inbound(unreadMessage, u"83"_s));
    EXPECT_EQ(unreadCounts(), u"2"_s);
    EXPECT_EQ(sounds->playedFiles(),
              QStringList{fileOf(Settings::sharedInstance().inAppRecvSoundFile())});
}

TEST_F(RetrieverScreensTest, PushedMessageThreadOpensUnlessAProductIsOnScreen)
{
    hooks->pushedThread = 5;
    showScreen(u"tt://product"_s);
    ASSERT_TRUE(top().isMemberOfClass(screenClassName<ProductTestScreen>()));
    Retriever::setInitialServerMessageId(4294967301LL);
    runPass(kNormalReply);
    EXPECT_TRUE(top().isMemberOfClass(screenClassName<ProductTestScreen>()));
    EXPECT_EQ(Retriever::initialServerMessageId(), 0);

    showScreen(u"tt://thread/1"_s);
    ASSERT_TRUE(top().isMemberOfClass(screenClassName<ThreadTestScreen>()));
    Retriever::setInitialServerMessageId(4294967302LL);
    runPass(inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, u"91"_s));
    EXPECT_TRUE(top().isMemberOfClass(screenClassName<ThreadTestScreen>()));
    EXPECT_EQ(top().fields.value(u"threadId"_s).toInt(), 5);
    EXPECT_EQ(hooks->asked.last(), 4294967302LL);
}

#include "RetrieverScreensTest.moc"
