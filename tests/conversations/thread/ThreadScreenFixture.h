#pragma once

#include "ThreadFixture.h"

#include "Classes/conversations/Emotifier.h"
#include "Classes/conversations/MessageLinkParser.h"
#include "Classes/conversations/SendBar.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/conversations/thread/BubbleLayout.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/Themer.h"
#include "platform/foundation/Device.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/styles/StyleSheet.h"
#include "tests/support/ScreenReset.h"

#include "tests/conversations/UserInput.h"

// A texting service that reaches every number, as the built-in one does.
class ReachableTextingService : public TestChatService
{
public:
    using TestChatService::TestChatService;
    bool isAvailable(const QString &) const override { return true; }
};

// The thread screen over a real store: the texting service (0, ready, everyone reachable) and a
// chat service (3, ready) whose roster has Alice available and bob without presence, and the
// inbox model. The window is empty and animations are off; server deletes are counted.
class ThreadScreenFixture : public ThreadFixture
{
protected:
    void SetUp() override
    {
        ThreadFixture::SetUp();
        Animation::setDurationsDisabled(true);
        resetScreens();
        Device::current().setFacts(Device::phoneFacts());
        Themer::resetSharedInstanceForTesting();
        StyleSheet::resetForTesting();
        GlobalStyleSheet::install();
        MessageLinkParser::install();
        Emotifier::sharedInstance().resetEmoticons();
        BubbleHeightCache::resetForTesting();
        NetworkOperation::resetQueueForTesting();
        NetworkOperation::queue().setSuspended(true);

        ChatServiceManager::resetSharedInstanceForTesting();
        texting = ChatService::create<ReachableTextingService>(
            {{u"id"_s, u"0"_s}, {u"name"_s, u"ZURUZ"_s}});
        ChatServiceManager::sharedInstance().addChatService(texting);
        chat = addService(3, u"Chat"_s,
                          QVariantList{QVariantMap{{u"id"_s, u"Alice@Example"_s},
                                                   {u"display_name"_s, u"Alice A."_s},
                                                   {u"presence"_s, u"available"_s}},
                                       QVariantMap{{u"id"_s, u"bob"_s}}});
        texting->setIsReady(true);
        chat->setIsReady(true);

        HeaderDataSource::resetSharedInstanceForTesting();
        HeaderDataSource::sharedInstance().setDeleteRequester([this] { ++serverDeletes; });
    }

    void TearDown() override
    {
        resetScreens();
        HeaderDataSource::resetSharedInstanceForTesting();
        NetworkOperation::resetQueueForTesting();
        StyleSheet::resetForTesting();
        Themer::resetSharedInstanceForTesting();
        BubbleHeightCache::resetForTesting();
        ThreadFixture::TearDown();
    }

    // A thread of these parties, in this order, with 3 unread messages.
    static int makeThread(const QList<qint64> &recipientIds)
    {
        QStringList ids;
        for (const qint64 id : recipientIds)
            ids << QString::number(id);
        const int thread =
            int(exec(u"INSERT INTO threads (recipient_ids, unread_message_count) VALUES (?, 3)"_s,
                     {ids.join(u',')}));
        for (const qint64 id : recipientIds)
            exec(u"INSERT INTO thread_recipients (thread_id, recipient_id) VALUES (?,?)"_s,
                 {thread, id});
        return thread;
    }

    // The screen of the thread on top of the window, the inbox loaded as at launch; with
    // `underneath`, a plain screen lies below it on the navigation stack (as the inbox does).
    BubbleController *showThread(int thread, bool underneath = false)
    {
        HeaderDataSource::sharedInstance().loadFromDb();
        ApplicationWindow &window = Application::sharedInstance().window();
        window.makeKeyAndVisible();
        auto *screen = new BubbleController(thread);
        if (underneath) {
            auto *navigation = new NavigationController(new ViewController);
            window.setRootViewController(navigation);
            navigation->pushViewController(screen, false);
        } else {
            window.setRootViewController(new NavigationController(screen));
        }
        EXPECT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
        // The thread's rows and parties come from a worker.
        EXPECT_TRUE(waitUntil(
            [&] { return screen->bubbleDataSource() && screen->bubbleDataSource()->isLoaded(); }));
        QCoreApplication::processEvents();
        return screen;
    }

    static QString visibleBar(BubbleController *screen)
    {
        if (screen->sendBar()->isVisible())
            return u"send"_s;
        if (screen->recipientsNotAvailableBar()->isVisible())
            return u"recipients"_s;
        if (screen->chatServicesNotAvailableBar()->isVisible())
            return u"chat services"_s;
        return u"none"_s;
    }

    // Taps the row as a finger would: press and release on the table at the row's middle.
    static void tapRow(BubbleController *screen, int row)
    {
        TableView *table = screen->tableView();
        table->scrollToRowAtIndexPath({0, row}, TableView::ScrollPosition::Middle, false);
        const QRect rect = table->rectForRowAtIndexPath({0, row});
        const QPoint at = rect.center() - table->contentOffset();
        UserInput::click(table, at);
    }

    static int unreadCount(int thread)
    {
        return rows(u"SELECT unread_message_count FROM threads WHERE thread_id = ?"_s, {thread})
            .value(0)
            .value(0)
            .toInt();
    }
    static bool threadExists(int thread)
    {
        return !rows(u"SELECT 1 FROM threads WHERE thread_id = ?"_s, {thread}).isEmpty();
    }

    int serverDeletes = 0;
};
