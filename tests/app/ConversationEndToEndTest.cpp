#include "Classes/conversations/BubbleCell.h"
#include "Classes/conversations/BubbleController.h"
#include "Classes/conversations/BubbleDataSource.h"
#include "Classes/conversations/BubbleLayout.h"
#include "Classes/conversations/OutboundStatusView.h"
#include "Classes/conversations/SendBar.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "Classes/conversations/screens/HeaderControllerExt.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ManualClock.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/text/TextEditor.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/conversations/UserInput.h"
#include "tests/support/Screenshots.h"

#include <QCoreApplication>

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
        service.addAccount({kMe, kMyToken, {}});
        service.addAccount({kFriend, kFriendToken, {}});
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"conversation-test-device"_s, kMe, kMyToken));
    }

    void resetSharedState() override
    {
        BubbleHeightCache::resetForTesting();
        Clock::resetCurrent();
    }

    void sendFromFriend(const QString &text)
    {
        EXPECT_TRUE(sendFromOtherDevice(service, kFriend, kFriendToken, kMe, text)
                        .contains("delivered"));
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

    const QString kMe = u"+15550001111"_s;
    const QString kMyToken = u"my-token"_s;
    const QString kFriend = u"+15552223333"_s;
    const QString kFriendToken = u"friend-token"_s;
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
