/*
 * Checks a notification center: who receives a post, in what order, what removal does, and how a
 * post from a worker is delivered on the main thread. Handlers are registered under an owner
 * address and a name, optionally with a sender address as a filter, and most of them append a
 * label to a shared list that is then compared whole. The thread tests keep their results in
 * atomics, because a worker and the main thread both touch them, and turn events with waitUntil()
 * wherever a delivery is queued.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/MainThread.h"
#include "tests/support/TempEnvironment.h"

#include <QStringList>
#include <QThread>

#include <thread>

namespace {

// Only the addresses of these four are used, as identities of senders and owners; the characters
// are never read.
const char senderA = 'a';
const char senderB = 'b';
const char ownerOne = '1';
const char ownerTwo = '2';

} // namespace

class NotificationCenterTest : public TempEnvironment
{
protected:
    // A center of its own, so that no other test's observers interfere.
    NotificationCenter center;
    QStringList received;

    // Makes a handler that appends its label on each delivery, so the list shows both who was
    // called and in what order. The label is copied because the handler outlives the argument; the
    // captured fixture stays valid as long as its own center is in use.
    NotificationCenter::Handler record(const QString &label)
    {
        return [this, label](const Notification &) {
            received << label;
        };
    }
};

TEST_F(NotificationCenterTest, ObserversReceiveOnlyTheirNameWithObjectAndUserInfo)
{
    Notification seen;
    center.addObserver(&ownerOne, QStringLiteral("changed"),
                       [&](const Notification &n) { seen = n; });
    center.addObserver(&ownerTwo, QStringLiteral("other"), record(QStringLiteral("other")));

    // The handler copies the whole notification into seen, so name, sender and user info can be
    // checked after the post returned.
    const QVariantMap info{{QStringLiteral("id"), 7}};
    center.post(QStringLiteral("changed"), &senderA, info);
    EXPECT_EQ(seen.name, QStringLiteral("changed"));
    EXPECT_EQ(seen.object, &senderA);
    EXPECT_EQ(seen.userInfo, info);
    EXPECT_TRUE(received.isEmpty());

    // Differs from the observed name only in case, which is enough not to match. Neither of these
    // posts names a sender, so a wrong delivery would also replace &senderA in seen.
    center.post(QStringLiteral("Changed"));
    center.post(QStringLiteral("unobserved"));
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(seen.object, &senderA); // not delivered again
}

TEST_F(NotificationCenterTest, ASenderFilterLetsOnlyThatSendersPostsThrough)
{
    struct Case
    {
        const char *label;
        const void *postedBy;
        QStringList expected;
    };
    // Registered without a sender, so it hears every post of the name, including one from nobody.
    // The same owner registers again for the same name below, and both observations stand: a post
    // from A gives "any", then "only A".
    center.addObserver(&ownerOne, QStringLiteral("n"), record(QStringLiteral("any")));
    center.addObserver(&ownerOne, QStringLiteral("n"), record(QStringLiteral("only A")), &senderA);
    center.addObserver(&ownerTwo, QStringLiteral("n"), record(QStringLiteral("only B")), &senderB);
    const std::vector<Case> cases{
        {"from A", &senderA, {QStringLiteral("any"), QStringLiteral("only A")}},
        {"from B", &senderB, {QStringLiteral("any"), QStringLiteral("only B")}},
        {"from nobody", nullptr, {QStringLiteral("any")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, the labels of the previous case would still be in the list.
        received.clear();
        center.post(QStringLiteral("n"), c.postedBy);
        EXPECT_EQ(received, c.expected);
    }
}

TEST_F(NotificationCenterTest, RemovingByOwnerDropsAllItsObservationsAndByNameOnlyThatOne)
{
    center.addObserver(&ownerOne, QStringLiteral("a"), record(QStringLiteral("one a")));
    center.addObserver(&ownerOne, QStringLiteral("b"), record(QStringLiteral("one b")));
    center.addObserver(&ownerTwo, QStringLiteral("a"), record(QStringLiteral("two a")));
    center.addObserver(&ownerTwo, QStringLiteral("b"), record(QStringLiteral("two b")));
    EXPECT_EQ(center.observerCount(), 4);

    // Owner and name together take out one observation, 4 - 1 = 3; "two b" and the first owner's
    // "a" stay.
    center.removeObserver(&ownerTwo, QStringLiteral("a"));
    EXPECT_EQ(center.observerCount(), 3);
    center.post(QStringLiteral("a"));
    center.post(QStringLiteral("b"));
    EXPECT_EQ(received, (QStringList{QStringLiteral("one a"), QStringLiteral("one b"),
                                     QStringLiteral("two b")}));

    received.clear();
    // The owner alone takes out both of its observations, 3 - 2 = 1.
    center.removeObserver(&ownerOne);
    EXPECT_EQ(center.observerCount(), 1);
    center.post(QStringLiteral("a"));
    center.post(QStringLiteral("b"));
    EXPECT_EQ(received, QStringList{QStringLiteral("two b")});

    // Removing what is not there changes nothing.
    center.removeObserver(&ownerOne);
    center.removeObserver(&ownerTwo, QStringLiteral("missing"));
    EXPECT_EQ(center.observerCount(), 1);
}

TEST_F(NotificationCenterTest, AnObserverRemovedDuringAPostIsNotCalledAnyMore)
{
    // The first observer tears down the second owner, as a screen closing another one would.
    center.addObserver(&ownerOne, QStringLiteral("n"), [&](const Notification &) {
        received << QStringLiteral("one");
        // The second owner is still due in this same delivery, so a center that went on with a
        // list taken at the start, without checking it again, would call it.
        center.removeObserver(&ownerTwo);
        // The handler also removes itself while it is still running.
        center.removeObserver(&ownerOne);
    });
    center.addObserver(&ownerTwo, QStringLiteral("n"), record(QStringLiteral("two")));
    center.post(QStringLiteral("n"));
    EXPECT_EQ(received, QStringList{QStringLiteral("one")});
    EXPECT_EQ(center.observerCount(), 0);

    center.post(QStringLiteral("n"));
    EXPECT_EQ(received, QStringList{QStringLiteral("one")});
}

TEST_F(NotificationCenterTest, PostOnMainThreadWithoutWaitingReturnsAtOnceAndDeliversOnMain)
{
    std::atomic<bool> deliveredOnMain{false};
    std::atomic<bool> delivered{false};
    center.addObserver(&ownerOne, QStringLiteral("n"), [&](const Notification &n) {
        // Stored before delivered, since the test reads this flag as soon as it sees delivered
        // set.
        deliveredOnMain = MainThread::isMainThread();
        EXPECT_EQ(n.userInfo.value(QStringLiteral("k")).toString(), QStringLiteral("v"));
        delivered = true;
    });
    // A QThread rather than a std::thread, because its wait() takes a time limit and join() does
    // not.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        center.postOnMainThread(QStringLiteral("n"), &senderA, {{QStringLiteral("k"), "v"}}, false);
    }));
    worker->start();
    // The main thread turns no events here, so a waiting post could not return.
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_FALSE(delivered.load());
    ASSERT_TRUE(waitUntil([&] { return delivered.load(); }));
    EXPECT_TRUE(deliveredOnMain.load());
}

TEST_F(NotificationCenterTest, PostOnMainThreadAndWaitReturnsAfterDeliveryOnMain)
{
    std::atomic<bool> deliveredOnMain{false};
    std::atomic<bool> delivered{false};
    std::atomic<bool> deliveredBeforeReturn{false};
    std::atomic<bool> workerDone{false};
    center.addObserver(&ownerOne, QStringLiteral("n"), [&](const Notification &) {
        // Holds the delivery up, so a post that returned too early would find delivered still
        // false.
        QThread::msleep(20);
        deliveredOnMain = MainThread::isMainThread();
        delivered = true;
    });
    std::thread worker([&] {
        center.postOnMainThread(QStringLiteral("n"), nullptr, {}, true);
        deliveredBeforeReturn = delivered.load();
        workerDone = true;
    });
    // Events must be turned before joining, or the worker and the main thread would wait for each
    // other.
    ASSERT_TRUE(waitUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_TRUE(deliveredBeforeReturn.load());
    EXPECT_TRUE(deliveredOnMain.load());

    // From the main thread, waiting delivers inside the call.
    delivered = false;
    // No events are turned after this call, so the flag, reset just above, can only have been set
    // inside it.
    center.postOnMainThread(QStringLiteral("n"), nullptr, {}, true);
    EXPECT_TRUE(delivered.load());
}
