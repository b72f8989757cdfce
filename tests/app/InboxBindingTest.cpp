/*
 * Drives the inbox model through the objects the application binds to it rather than by direct
 * calls: one test saves, drops and restores it through the launch components, the other calls the
 * receive hooks from a second thread. Both start from the one thread and one message that SetUp()
 * writes to the fixture's database. The model is a process-wide singleton, so it is reset before
 * and after each test.
 */
#include "Classes/app/ApplicationHooks.h"
#include "Classes/app/ApplicationLaunchComponents.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/shell/settings/SettingsOperationHooks.h"
#include "tests/engine/EngineFixture.h"

#include <QFile>

#include <thread>

// The launch's inbox calls and the receive pass's hooks reach the real inbox model.
class InboxBindingTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        HeaderDataSource::resetSharedInstanceForTesting();
        HeaderDataSource::sharedInstance().setMatchingRequester({});
        const int ann = int(exec(u"INSERT INTO recipients (destination, chat_service_id, "
                                 "display_name) VALUES ('+15550001111',0,'Ann')"_s));
        threadId =
            int(exec(u"INSERT INTO threads (recipient_ids) VALUES (?)"_s, {QString::number(ann)}));
        exec(u"INSERT INTO thread_recipients (thread_id, recipient_id) VALUES (?,?)"_s,
             {threadId, ann});
        exec(u"INSERT INTO messages (thread_id, time_stamp, text, is_inbound, "
             "server_message_id) VALUES (?,'2023-11-14 22:13:20.000','hi',1,7000000000)"_s,
             {threadId});
    }

    void TearDown() override
    {
        RetrieverHooks::setShared(nullptr);
        SettingsOperationHooks::setShared(nullptr);
        // Runs the events a test left queued while the model still exists, and before the base
        // fixture is torn down.
        QCoreApplication::processEvents();
        HeaderDataSource::resetSharedInstanceForTesting();
        EngineFixture::TearDown();
    }

    int threadId = 0;
};

TEST_F(InboxBindingTest, LaunchSavesAndRestoresTheInbox)
{
    ApplicationLaunchComponents components;
    components.loadInboxFromDb();
    EXPECT_EQ(components.inboxUnfilteredCount(), 1);
    components.saveInbox();
    ASSERT_TRUE(QFile::exists(HeaderDataSource::archivePath()));

    HeaderDataSource::resetSharedInstanceForTesting();
    // A new model holds nothing until it is told to load, so the 1 after restoreInbox() can't be
    // left over from before the reset.
    EXPECT_EQ(components.inboxUnfilteredCount(), 0);
    components.restoreInbox(true);
    EXPECT_EQ(components.inboxUnfilteredCount(), 1);
    EXPECT_FALSE(QFile::exists(HeaderDataSource::archivePath()));
}

TEST_F(InboxBindingTest, ReceiveHooksReachTheModel)
{
    bindLaunchHooks(nullptr);
    HeaderDataSource &model = HeaderDataSource::sharedInstance();
    model.loadFromDb();
    exec(u"INSERT INTO messages (thread_id, time_stamp, text, is_inbound) VALUES "
         "(?,'2023-11-14 22:14:00.000','later',1)"_s,
         {threadId});

    // The receive pass calls these on the network thread.
    int thread = 0;
    std::thread network([&] {
        const std::shared_ptr<RetrieverHooks> hooks = RetrieverHooks::shared();
        thread = hooks->threadForServerMessageId(7000000000LL);
        hooks->updateMessageCountsForItemWithThreadId(threadId, nullptr);
    });
    // The join comes before the checks because `thread` is a plain int that the other thread
    // writes.
    network.join();
    EXPECT_EQ(thread, threadId);
    EXPECT_EQ(model.itemForThreadId(threadId)->text(), u"later"_s);
    // The model was loaded when only 'hi' was stored, so a count of 2 shows that the hook read the
    // database again after 'later' was added.
    EXPECT_EQ(model.itemForThreadId(threadId)->messageCount(), 2);

    RetrieverHooks::shared()->unloadInbox();
    EXPECT_EQ(model.unfilteredCount(), 0);
}
