#include "Classes/conversations/SendBar.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "Classes/conversations/thread/BubbleCell.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/conversations/thread/BubbleDataSource.h"
#include "Classes/conversations/thread/BubbleLayout.h"
#include "Classes/conversations/thread/OutboundStatusView.h"
#include "Classes/engine/Retriever.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ManualClock.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/text/TextEditor.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/conversations/UserInput.h"
#include "tests/support/Screenshots.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

// A whole conversation as the user has it: the real launch against the local service (push
// channel, start-up gate, network queue, store), the inbox and the thread screen in the window,
// the friend on another device of the same service. Nothing waits for a timer to fire: every
// message arrives because the service pushed it or the user sent it.
class ConversationEndToEndTest : public LocalLaunchFixture
{
protected:
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        markLaunchedBefore();
        Animation::setDurationsDisabled(true);
        BubbleHeightCache::resetForTesting();
        HeaderDataSource::resetSharedInstanceForTesting();
        Clock::setCurrent(clock);
        // The texting service is up and reaches every number, as the built-in one does.
        texting->setIsReady(true);
        addMeAndFriend();
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"conversation-test-device"_s, kMe, kMyToken));
    }

    void resetSharedState() override
    {
        BubbleHeightCache::resetForTesting();
        Clock::resetCurrent();
    }

    void sendFromFriend(const QString &text)
    {
        EXPECT_TRUE(
            sendFromOtherDevice(service, kFriend, kFriendToken, kMe, text).contains("delivered"));
    }

    // Launches paired, with the application in use: the window is active and the wake-up's moment
    // has passed, so a push only fetches (it opens its thread only when it wakes the application).
    void launchPaired()
    {
        ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
        delegate->applicationDidBecomeActive();
        clock->advance(2.0);
        ASSERT_FALSE(delegate->justWokeUp());
        ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
    }

    static ViewController *topScreen() { return Navigator::sharedInstance().topViewController(); }

    // The texts of the bubbles the thread shows, oldest first, with whether each is inbound.
    static QList<std::pair<QString, bool>> bubbles(BubbleController *screen)
    {
        QList<std::pair<QString, bool>> shown;
        for (const TableItemPtr &row : screen->bubbleDataSource()->allItems()) {
            if (auto bubble = std::dynamic_pointer_cast<BubbleItem>(row))
                shown.append({bubble->message().text, bubble->message().inbound});
        }
        return shown;
    }

    // The cell the table shows for the thread's last row.
    static BubbleCell *lastBubbleCell(BubbleController *screen)
    {
        TableView *table = screen->tableView();
        const int last = screen->bubbleDataSource()->numberOfRowsInSection(table, 0) - 1;
        return qobject_cast<BubbleCell *>(table->cellForRowAtIndexPath({0, last}));
    }

    static int unreadCount(int thread)
    {
        return rows(u"SELECT unread_message_count FROM threads WHERE thread_id = ?"_s, {thread})
            .value(0)
            .value(0)
            .toInt();
    }

    // Real time, moved only to leave the wake-up's moment behind.
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc());
};

TEST_F(ConversationEndToEndTest, AFriendsMessageIsReadInItsThreadAndAnsweredFromTheSendBar)
{
    ASSERT_NO_FATAL_FAILURE(launchPaired());
    auto *inbox = qobject_cast<HeaderControllerExt *>(topScreen());
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(waitUntil([&] { return inbox->isViewVisible(); }));

    // The friend writes; the push brings it into the store and the inbox.
    sendFromFriend(u"Are you there?"_s);
    ASSERT_TRUE(waitUntil([&] { return countRows(u"messages"_s) == 1; }));
    const int thread = rows(u"SELECT thread_id FROM messages"_s).value(0).value(0).toInt();
    ASSERT_TRUE(waitUntil(
        [&] { return HeaderDataSource::sharedInstance().itemForThreadId(thread) != nullptr; }));
    EXPECT_EQ(unreadCount(thread), 1);

    // A tap on the inbox's row opens the thread.
    TableView *inboxTable = inbox->tableView();
    ASSERT_TRUE(waitUntil([&] { return inboxTable->cellForRowAtIndexPath({0, 0}) != nullptr; }));
    const QRect rowRect = inboxTable->rectForRowAtIndexPath({0, 0});
    UserInput::click(inboxTable, rowRect.center() - inboxTable->contentOffset());
    BubbleController *screen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        screen = qobject_cast<BubbleController *>(topScreen());
        return screen && screen->isViewVisible();
    }));
    EXPECT_EQ(screen->threadId(), thread);
    ASSERT_TRUE(waitUntil([&] { return screen->bubbleDataSource()->bubbleCount() == 1; }));
    EXPECT_EQ(bubbles(screen), (QList<std::pair<QString, bool>>{{u"Are you there?"_s, true}}));
    EXPECT_TRUE(waitUntil([&] { return unreadCount(thread) == 0; }));

    // A second message comes by push into the open thread and is not counted as unread.
    sendFromFriend(u"Hello?"_s);
    ASSERT_TRUE(waitUntil([&] { return screen->bubbleDataSource()->bubbleCount() == 2; }));
    EXPECT_EQ(bubbles(screen).value(1), (std::pair<QString, bool>{u"Hello?"_s, true}));
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
    EXPECT_EQ(unreadCount(thread), 0);

    // The user types the answer and taps Send.
    SendBar *bar = screen->sendBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->sendButton()->isEnabled());
    UserInput::click(bar->textEditor());
    UserInput::type(bar->textEditor(), u"Yes, here"_s);
    ASSERT_TRUE(bar->sendButton()->isEnabled());
    UserInput::click(bar->sendButton());
    EXPECT_TRUE(bar->textEditor()->text().isEmpty());

    // The service holds it for the friend, and the bubble's badge goes once it is delivered.
    ASSERT_TRUE(waitUntil([&] {
        for (const LocalService::StoredMessage &message : service.messages()) {
            if (message.text == u"Yes, here"_s)
                return true;
        }
        return false;
    }));
    const auto held = [&] {
        for (const LocalService::StoredMessage &message : service.messages()) {
            if (message.text == u"Yes, here"_s)
                return message;
        }
        return LocalService::StoredMessage{};
    }();
    EXPECT_EQ(held.source, kMe);
    EXPECT_EQ(held.destination, kFriend);
    ASSERT_TRUE(waitUntil([&] { return screen->bubbleDataSource()->bubbleCount() == 3; }));
    EXPECT_EQ(bubbles(screen).value(2), (std::pair<QString, bool>{u"Yes, here"_s, false}));
    ASSERT_TRUE(waitUntil([&] {
        return rows(u"SELECT status FROM messages WHERE text = 'Yes, here'"_s) ==
               QList<QStringList>{{u"2"_s}};
    }));
    ASSERT_TRUE(waitUntil([&] {
        BubbleCell *cell = lastBubbleCell(screen);
        return cell && cell->bubbleItem() && cell->bubbleItem()->message().text == u"Yes, here"_s &&
               cell->outboundStatusView() == nullptr;
    }));
    EXPECT_EQ(unreadCount(thread), 0);

    QCoreApplication::processEvents();
    EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                               u"conversation-end-to-end"_s));
}

// On a desktop the window stays in use while another program's window has the keyboard focus:
// an arrival then is no push the user opened the application with. With the inbox shown it
// updates the row and opens nothing; with a thread shown it appears in that thread, which the
// reader does not leave, and is not counted as unread.
TEST_F(ConversationEndToEndTest, ArrivalsWhileAnotherWindowHasTheFocusLeaveTheReaderWhereHeIs)
{
    ApplicationWindow &window = Application::sharedInstance().window();
    delegate->attachToApplication(qApp, &window);
    ASSERT_NO_FATAL_FAILURE(launchPaired());
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    auto *inbox = qobject_cast<HeaderControllerExt *>(topScreen());
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(waitUntil([&] { return inbox->isViewVisible(); }));
    clock->advance(2.0);

    // Another program's window takes the focus: the window system reports the application
    // inactive (the test platform has no other program to click on).
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    sendFromFriend(u"Are you there?"_s);
    ASSERT_TRUE(waitUntil([&] { return countRows(u"messages"_s) == 1; }));
    const int thread = rows(u"SELECT thread_id FROM messages"_s).value(0).value(0).toInt();
    ASSERT_TRUE(waitUntil(
        [&] { return HeaderDataSource::sharedInstance().itemForThreadId(thread) != nullptr; }));
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
    UserInput::wait(500);
    EXPECT_EQ(topScreen(), inbox);
    EXPECT_EQ(unreadCount(thread), 1);
    EXPECT_TRUE(saveScreenshot(window.grab().toImage(), u"inbox-after-an-arrival"_s));

    // The reader opens the thread and goes to the other window again.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    TableView *inboxTable = inbox->tableView();
    ASSERT_TRUE(waitUntil([&] { return inboxTable->cellForRowAtIndexPath({0, 0}) != nullptr; }));
    UserInput::click(inboxTable, inboxTable->rectForRowAtIndexPath({0, 0}).center() -
                                     inboxTable->contentOffset());
    QPointer<BubbleController> screen;
    ASSERT_TRUE(waitUntil([&] {
        screen = qobject_cast<BubbleController *>(topScreen());
        return screen && screen->isViewVisible();
    }));
    ASSERT_EQ(screen->threadId(), thread);
    EXPECT_TRUE(waitUntil([&] { return unreadCount(thread) == 0; }));
    clock->advance(2.0);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);

    sendFromFriend(u"Hello?"_s);
    ASSERT_TRUE(
        waitUntil([&] { return screen && screen->bubbleDataSource()->bubbleCount() == 2; }));
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
    UserInput::wait(500);
    ASSERT_TRUE(screen);
    EXPECT_EQ(topScreen(), screen.data());
    EXPECT_EQ(bubbles(screen).value(1), (std::pair<QString, bool>{u"Hello?"_s, true}));
    EXPECT_EQ(unreadCount(thread), 0);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
}

// A push that wakes the application (its window was hidden) shows the inbox and then the
// message's thread, also when that thread was the one on show: the thread screen being taken
// off the stack is not the one the navigation opens again.
TEST_F(ConversationEndToEndTest, APushThatWakesTheApplicationOpensItsThreadAgain)
{
    ASSERT_NO_FATAL_FAILURE(launchPaired());
    sendFromFriend(u"Are you there?"_s);
    ASSERT_TRUE(waitUntil([&] { return countRows(u"messages"_s) == 1; }));
    const int thread = rows(u"SELECT thread_id FROM messages"_s).value(0).value(0).toInt();
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
    Navigator::sharedInstance().openURL(u"tt://thread/%1"_s.arg(thread));
    QPointer<BubbleController> first;
    ASSERT_TRUE(waitUntil([&] {
        first = qobject_cast<BubbleController *>(topScreen());
        return first && first->isViewVisible();
    }));

    // The screen moves as the user sees them move.
    Animation::setDurationsDisabled(false);
    delegate->applicationWillResignActive();
    ASSERT_TRUE(delegate->justWokeUp());
    sendFromFriend(u"Wake up"_s);
    BubbleController *shown = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        shown = qobject_cast<BubbleController *>(topScreen());
        return shown && shown->isViewVisible() && shown->bubbleDataSource()->bubbleCount() == 2;
    }));
    EXPECT_EQ(shown->threadId(), thread);
    UserInput::wait(600);
    EXPECT_EQ(topScreen(), shown);
    EXPECT_FALSE(shown->isReleased());
    Animation::setDurationsDisabled(true);
}

// A reset account (the service no longer knows its token) empties the store: the thread that
// was open goes with it, and the inbox is left under the welcome screen.
TEST_F(ConversationEndToEndTest, AResetAccountClosesTheThreadThatShowedItsStore)
{
    ASSERT_NO_FATAL_FAILURE(launchPaired());
    sendFromFriend(u"Are you there?"_s);
    ASSERT_TRUE(waitUntil([&] { return countRows(u"messages"_s) == 1; }));
    const int thread = rows(u"SELECT thread_id FROM messages"_s).value(0).value(0).toInt();
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
    QPointer<BubbleController> screen = qobject_cast<BubbleController *>(
        Navigator::sharedInstance().openURL(u"tt://thread/%1"_s.arg(thread)));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
    // The rows come from the thread model's worker.
    ASSERT_TRUE(waitUntil([&] { return screen->bubbleDataSource()->bubbleCount() == 1; }));

    // The service has forgotten the token this device holds.
    ApiRequest::setDefaultParameter(Settings::kTeravoxAuthTokenKey, u"revoked-token"_s);
    Retriever::retriever()->addToQueue();
    ASSERT_TRUE(waitUntil([] { return Settings::sharedInstance().teravoxAuthToken().isEmpty(); }));
    ASSERT_TRUE(waitUntil([] { return countRows(u"messages"_s) == 0; }));
    ASSERT_TRUE(waitUntil([&] { return !screen || screen->isReleased(); }));
    auto *root =
        qobject_cast<NavigationController *>(Navigator::sharedInstance().rootViewController());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->viewControllers().size(), 1);
    EXPECT_TRUE(qobject_cast<HeaderControllerExt *>(root->viewControllers().first()));
    // A thread opened now shows the emptied store.
    auto *reopened = qobject_cast<BubbleController *>(
        Navigator::sharedInstance().openURL(u"tt://thread/%1"_s.arg(thread)));
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, screen.data());
    EXPECT_TRUE(waitUntil([&] { return reopened->bubbleDataSource()->bubbleCount() == 0; }));
}
