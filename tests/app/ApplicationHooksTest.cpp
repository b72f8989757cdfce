#include "tests/shell/ScreenFixture.h"

#include "Classes/app/AppDelegate.h"
#include "Classes/app/ApplicationHooks.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/KolvoChatService.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/shell/welcome/WelcomeHooks.h"
#include "platform/services/PushNotificationService.h"

#include <gtest/gtest.h>

// How the engine sees the screens once the application has bound its hooks.

namespace {

// snapshotFields is the only way the thread id leaves this class; the member itself has no
// accessor.
class ThreadScreenStandIn : public ViewController
{
    Q_OBJECT

public:
    explicit ThreadScreenStandIn(int threadId) : m_threadId(threadId) {}
    QVariantMap snapshotFields() const override { return {{u"threadId"_s, m_threadId}}; }

private:
    int m_threadId = 0;
};

// Derives from the thread screen's stand-in but is another screen: only the bound class counts.
class ThreadListStandIn : public ThreadScreenStandIn
{
    Q_OBJECT

public:
    // The 9 would show up as the top screen's thread id if a subclass were taken for the thread
    // screen; the test expects 0.
    ThreadListStandIn() : ThreadScreenStandIn(9) {}
};

class ProductScreenStandIn : public ViewController
{
    Q_OBJECT
};

// A push channel whose state the test sets.
class SwitchablePushChannel : public PushNotificationService
{
public:
    void registerForRemoteNotifications(int) override {}
    // Answers from the field at each call, so a test can switch the state between two questions.
    bool remoteNotificationsEnabled() const override { return enabled; }
    bool enabled = true;
};

} // namespace

class ApplicationHooksTest : public ScreenFixture
{
protected:
    void TearDown() override
    {
        // The hooks are unbound before the manager is reset and the screens are torn down, so none
        // of them stays shared over objects that are gone.
        ScreenHooks::setShared(nullptr);
        EngineHooks::setShared(nullptr);
        RetrieverHooks::setShared(nullptr);
        ChatServiceManager::resetSharedInstanceForTesting();
        ScreenFixture::TearDown();
    }

    void mapScreens()
    {
        registerScreen<ThreadScreenStandIn>(this, u"tt://thread/(initWithThreadId:)"_s,
                                            [](const QString &argument, const QVariantMap &) {
                                                return new ThreadScreenStandIn(argument.toInt());
                                            });
        registerScreen<ThreadListStandIn>(
            this, u"tt://threads"_s,
            [](const QString &, const QVariantMap &) { return new ThreadListStandIn; });
        registerScreen<ProductScreenStandIn>(
            this, u"tt://product"_s,
            [](const QString &, const QVariantMap &) { return new ProductScreenStandIn; },
            {ScreenKind::Modal, QString()});
    }
};

TEST_F(ApplicationHooksTest, TheTopScreenIsKnownByTheBoundTypes)
{
    using Kind = ScreenHooks::TopScreenKind;
    // A URL to open, and the kind and thread id expected once the classes are bound. Screens that
    // are not threads report id 0.
    struct Case
    {
        const char *url;
        Kind bound;
        int threadId;
    };
    const Case cases[] = {
        {"tt://threads", Kind::Other, 0},
        {"tt://thread/12", Kind::Thread, 12},
        {"tt://product", Kind::ProductDetail, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        resetScreens();
        shownWindow();
        mapScreens();
        ASSERT_NE(Navigator::sharedInstance().openURL(QString::fromUtf8(c.url)), nullptr);

        // Unbound, the engine sees no screen at all.
        ScreenHooks::setShared(nullptr);
        // shared() still returns an object after being set to null, so callers need no null check;
        // that object answers Other whatever is on top.
        EXPECT_EQ(ScreenHooks::shared()->topScreen().kind, Kind::Other);

        bindApplicationHooks(ScreenClasses()
                                 .withThreadScreen<ThreadScreenStandIn>()
                                 .withProductDetailScreen<ProductScreenStandIn>());
        const ScreenHooks::TopScreen top = ScreenHooks::shared()->topScreen();
        EXPECT_EQ(top.kind, c.bound);
        EXPECT_EQ(top.threadId, c.threadId);

        // Bound without a thread screen class, the hooks count no screen as one.
        bindApplicationHooks();
        // The screen on top has not changed since the check above, so a move from Thread to Other
        // comes from the binding alone.
        EXPECT_EQ(ScreenHooks::shared()->topScreen().kind, Kind::Other);
    }
}

TEST_F(ApplicationHooksTest, AlertsAndURLsReachTheScreens)
{
    shownWindow();
    mapScreens();
    bindApplicationHooks(ScreenClasses().withThreadScreen<ThreadScreenStandIn>());
    const std::shared_ptr<ScreenHooks> hooks = ScreenHooks::shared();

    // Collects the indexes given to the callback, so the comparison with a list of one also shows
    // that it ran once.
    QList<int> pressed;
    hooks->showAlert(u"Welcome"_s, u"Hello"_s, {u"Ok"_s, u"More"_s},
                     [&pressed](int index) { pressed << index; });
    AlertView *alert = AlertView::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), u"Welcome"_s);
    EXPECT_EQ(alert->message(), u"Hello"_s);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), u"More"_s);
    alert->pressButton(1);
    EXPECT_EQ(pressed, QList<int>{1});

    hooks->openURL(u"tt://thread/4"_s);
    EXPECT_EQ(hooks->topScreen().threadId, 4);

    int runs = 0;
    // Only the address serves, as the key under which the URL is mapped. unmapURLs has to be given
    // the same address.
    const int owner = 0;
    hooks->mapURL(&owner, u"tt://chat_services/3/connect"_s, [&runs] { ++runs; });
    Navigator::sharedInstance().openURL(u"tt://chat_services/3/connect"_s);
    EXPECT_EQ(runs, 1);
    hooks->unmapURLs(&owner);
    EXPECT_FALSE(Navigator::sharedInstance().urlMap().isMapped(u"tt://chat_services/3/connect"_s));
}

#include "ApplicationHooksTest.moc"

TEST_F(ApplicationHooksTest, TheWelcomeScreenReadsTheDelegatesPushChannelAndTheTextingService)
{
    // Unbound: pushes on, the number as typed.
    EXPECT_TRUE(WelcomeHooks::current()->remoteNotificationsEnabled());
    EXPECT_EQ(WelcomeHooks::current()->normalizedPhoneNumber(u" (212) 555-0100 "_s),
              u"(212) 555-0100"_s);

    ChatServiceManager::resetSharedInstanceForTesting();
    // The manager is emptied first, then given the texting service, so the number below is
    // normalised with this service registered.
    ChatServiceManager::sharedInstance().addChatService(KolvoChatService::chatService());
    SwitchablePushChannel push;
    auto delegate = std::make_unique<AppDelegate>(&push);
    bindLaunchHooks(delegate.get());
    // Fetched after the binding, since an object taken earlier would be the unbound one.
    const std::shared_ptr<WelcomeHooks> hooks = WelcomeHooks::current();

    // The channel's state as it is at each question.
    push.enabled = false;
    EXPECT_FALSE(hooks->remoteNotificationsEnabled());
    push.enabled = true;
    EXPECT_TRUE(hooks->remoteNotificationsEnabled());
    // The punctuation goes and a leading 1 is added: the ten digits 2125550100 become 12125550100.
    // The unbound hooks above only trimmed the outer spaces.
    EXPECT_EQ(hooks->normalizedPhoneNumber(u"(212) 555-0100"_s), u"12125550100"_s);

    // Without the delegate there is no channel, and no push can come.
    delegate.reset();
    // The channel itself still exists and is enabled, so the false comes from the missing
    // delegate. The hooks outlive the delegate and must be able to answer without it.
    EXPECT_FALSE(hooks->remoteNotificationsEnabled());
}
