/*
 * Checks a queue that runs operations one at a time on its own thread: order and priority,
 * suspending, cancelling, draining, conditional adding and destruction. Most tests add operations
 * that record a label, drain the queue and compare the labels. Where an operation must be caught
 * in the act, a waiting one blocks in its own event loop, and the test waits for its started flag
 * before going on. State shared with the queue thread is atomic or under a mutex, and each waiting
 * operation has to be cancelled or released before a drain can end.
 */
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Operation.h"
#include "tests/support/TempEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <thread>

namespace {

// Runs a function as its body.
class FunctionOperation : public Operation
{
public:
    // The body is handed the operation itself, so it can ask for its own state and queue thread
    // while it runs.
    explicit FunctionOperation(std::function<void(FunctionOperation &)> body)
        : m_body(std::move(body))
    {}
    void main() override { m_body(*this); }

private:
    std::function<void(FunctionOperation &)> m_body;
};

// Turns its own event loop until it is cancelled or released, as a request-driven operation
// does while it waits for its reply.
class WaitingOperation : public Operation
{
public:
    // Set only after the loop pointer is published, so a test that has seen it knows that a cancel
    // or release can reach the loop.
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};

    void main() override
    {
        QEventLoop loop;
        {
            std::lock_guard lock(m_mutex);
            m_loop = &loop;
        }
        started = true;
        // The loop is published before the flags are read, so no wake-up is lost. A cancel that
        // comes earlier is seen here and exec() is skipped; one that comes later finds m_loop and
        // queues a quit, which exec() then handles even if it had not started yet.
        if (!isCancelled() && !m_released)
            loop.exec();
        sawCancel = isCancelled();
        // The pointer is cleared under the lock before the loop, a local, is destroyed, so a late
        // wake() finds null instead of a dead loop.
        std::lock_guard lock(m_mutex);
        m_loop = nullptr;
    }
    void cancel() override
    {
        // The flag has to be set before waking. The other way round, wake() could find no loop yet
        // and main() could then read the flag as still unset and block for good.
        Operation::cancel();
        wake();
    }
    void release()
    {
        // Flag first, then wake, for the same reason as in cancel().
        m_released = true;
        wake();
    }

private:
    void wake()
    {
        // Called from other threads. Holding the lock keeps main() from leaving and destroying the
        // loop while the quit is being queued. The call is queued so that quit() runs on the
        // loop's own thread, and because a direct quit() before exec() would have no effect.
        std::lock_guard lock(m_mutex);
        if (m_loop != nullptr)
            QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    QEventLoop *m_loop = nullptr;
    std::atomic<bool> m_released{false};
};

// A type of its own, so that a rule can count these apart from other operations.
class KindOperation : public WaitingOperation
{
};
class DerivedKindOperation : public KindOperation
{
};

// Counts the operations that are a Kind or derive from it. With one DerivedKindOperation and one
// FunctionOperation in the list, countOf<KindOperation> gives 1.
template <typename Kind> int countOf(const std::vector<OperationQueue::OperationPtr> &operations)
{
    return int(std::count_if(operations.begin(), operations.end(), [](const auto &operation) {
        return dynamic_cast<Kind *>(operation.get()) != nullptr;
    }));
}

} // namespace

class OperationQueueTest : public TempEnvironment
{
protected:
    // Appends to `order` (under a lock) when it runs.
    std::shared_ptr<FunctionOperation> recorder(const QString &label)
    {
        // The handler keeps a pointer to the fixture, which is fine because the queues are locals
        // of the test bodies and are gone before the fixture is.
        return std::make_shared<FunctionOperation>(
            [this, label](FunctionOperation &) { append(label); });
    }
    void append(const QString &label)
    {
        // Runs on the queue thread while a test may be calling order(), which returns a copy taken
        // under the same lock.
        std::lock_guard lock(m_orderMutex);
        m_order << label;
    }
    QStringList order()
    {
        std::lock_guard lock(m_orderMutex);
        return m_order;
    }

private:
    std::mutex m_orderMutex;
    QStringList m_order;
};

TEST_F(OperationQueueTest, RunsOneOperationAtATimeInOrderOnItsOwnThread)
{
    OperationQueue queue(QStringLiteral("serial"));
    EXPECT_EQ(queue.name(), QStringLiteral("serial"));
    std::atomic<int> active{0};
    std::atomic<int> mostActive{0};
    std::atomic<int> onQueueThread{0};
    std::vector<std::shared_ptr<FunctionOperation>> operations;
    QStringList expected;
    for (int i = 0; i < 6; ++i) {
        const QString label = QString::number(i);
        expected << label;
        auto operation = std::make_shared<FunctionOperation>([&, label](FunctionOperation &self) {
            // Counts this operation in on entry and out at the end, so two overlapping bodies
            // would make one of them see 2 and mostActive would rise above 1.
            const int now = ++active;
            mostActive = std::max(mostActive.load(), now);
            if (QThread::currentThread() == queue.thread() &&
                self.queueThread() == queue.thread() && !MainThread::isMainThread())
                ++onQueueThread;
            EXPECT_TRUE(self.isExecuting());
            // Keeps each body open for a while, so that an overlap would have a chance to show.
            QThread::msleep(10);
            append(label);
            --active;
        });
        operations.push_back(operation);
        // An operation has no queue thread until it is added, and has it by the time
        // addOperation() returns.
        EXPECT_EQ(operation->queueThread(), nullptr);
        queue.addOperation(operation);
        EXPECT_EQ(operation->queueThread(), queue.thread());
    }
    queue.waitUntilAllOperationsAreFinished();

    EXPECT_EQ(mostActive.load(), 1);
    EXPECT_EQ(onQueueThread.load(), 6);
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(queue.operationCount(), 0);
    for (const auto &operation : operations) {
        EXPECT_TRUE(operation->isFinished());
        EXPECT_FALSE(operation->isExecuting());
        EXPECT_FALSE(operation->isCancelled());
    }
}

TEST_F(OperationQueueTest, HigherPrioritiesStartFirstAndTheOrderAddedHoldsWithinOne)
{
    using P = Operation::QueuePriority;
    // Pins the numbers themselves, so renumbering the enum fails here even if the order stays the
    // same.
    EXPECT_EQ(int(P::VeryLow), -8);
    EXPECT_EQ(int(P::Low), -4);
    EXPECT_EQ(int(P::Normal), 0);
    EXPECT_EQ(int(P::High), 4);
    EXPECT_EQ(int(P::VeryHigh), 8);

    const std::vector<std::pair<QString, P>> added{
        {QStringLiteral("normal 1"), P::Normal},    {QStringLiteral("low 1"), P::Low},
        {QStringLiteral("very high"), P::VeryHigh}, {QStringLiteral("normal 2"), P::Normal},
        {QStringLiteral("high"), P::High},          {QStringLiteral("very low"), P::VeryLow},
        {QStringLiteral("low 2"), P::Low},          {QStringLiteral("raised"), P::VeryLow},
    };
    OperationQueue queue;
    // Keeps everything waiting until all eight are in; otherwise the first "normal" could start
    // before a higher one was added.
    queue.setSuspended(true);
    EXPECT_TRUE(queue.isSuspended());
    std::shared_ptr<FunctionOperation> raised;
    for (const auto &[label, priority] : added) {
        auto operation = recorder(label);
        EXPECT_EQ(operation->queuePriority(), P::Normal);
        operation->setQueuePriority(priority);
        queue.addOperation(operation);
        // Overwritten on each turn, so after the loop it holds the last one added, the one
        // labelled "raised".
        raised = operation;
    }
    // A priority changed while waiting counts.
    raised->setQueuePriority(P::High);
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();

    // "raised" went from -8 to 4 and ties with "high", which was added earlier and so goes first.
    // Without the change it would come last, after "very low".
    EXPECT_EQ(order(), (QStringList{QStringLiteral("very high"), QStringLiteral("high"),
                                    QStringLiteral("raised"), QStringLiteral("normal 1"),
                                    QStringLiteral("normal 2"), QStringLiteral("low 1"),
                                    QStringLiteral("low 2"), QStringLiteral("very low")}));
}

TEST_F(OperationQueueTest, CancelAllEndsTheRunningOneAndDropsTheWaitingOnesUnrun)
{
    OperationQueue queue;
    auto running = std::make_shared<WaitingOperation>();
    std::mutex completionMutex;
    QStringList completions;
    std::atomic<int> completionsOnQueueThread{0};
    auto complete = [&](std::shared_ptr<Operation> operation, const QString &label) {
        // The callback takes a raw pointer, because a shared one stored inside the operation it
        // points to would keep that operation alive forever. The test's own pointers keep it
        // valid.
        operation->setCompletionCallback([&, label, op = operation.get()] {
            EXPECT_TRUE(op->isFinished());
            if (QThread::currentThread() == queue.thread())
                ++completionsOnQueueThread;
            std::lock_guard lock(completionMutex);
            completions << label;
        });
    };
    complete(running, QStringLiteral("running"));
    queue.addOperation(running);
    // The first operation must be inside main() before the cancel, so that both paths are covered:
    // one running and three waiting, 4 in all.
    ASSERT_TRUE(waitUntil([&] { return running->started.load(); }));

    std::vector<std::shared_ptr<FunctionOperation>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(recorder(QStringLiteral("waiting %1").arg(i)));
        complete(waiting.back(), QStringLiteral("waiting %1").arg(i));
        queue.addOperation(waiting.back());
    }
    EXPECT_EQ(queue.operationCount(), 4);

    QElapsedTimer took;
    took.start();
    queue.cancelAllOperations();
    // The waiting ones leave at once; the running one stays until its main() returns.
    EXPECT_LE(queue.operationCount(), 1);
    // Nothing calls release() in this test, so only the cancel can end the running operation's
    // loop and let this return.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_LT(took.elapsed(), 2000);

    EXPECT_TRUE(running->sawCancel.load());
    EXPECT_TRUE(running->isFinished());
    EXPECT_TRUE(order().isEmpty());
    for (const auto &operation : waiting) {
        EXPECT_TRUE(operation->isCancelled());
        EXPECT_TRUE(operation->isFinished());
        EXPECT_FALSE(operation->isExecuting());
    }
    // The three that never ran still count as finished and call their callbacks, on the queue
    // thread like the running one, which makes 1 + 3 = 4.
    EXPECT_EQ(completions.size(), 4);
    EXPECT_TRUE(completions.contains(QStringLiteral("running")));
    EXPECT_EQ(completionsOnQueueThread.load(), 4);
    EXPECT_EQ(queue.operationCount(), 0);

    // The queue goes on with what is added later.
    queue.addOperation(recorder(QStringLiteral("after")));
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order(), QStringList{QStringLiteral("after")});
}

TEST_F(OperationQueueTest, AWaitingOperationCancelledOnItsOwnNeverRunsItsBody)
{
    OperationQueue queue;
    // Makes sure that the operation is still waiting when it is cancelled.
    queue.setSuspended(true);
    auto cancelled = recorder(QStringLiteral("cancelled"));
    std::atomic<bool> completed{false};
    cancelled->setCompletionCallback([&] { completed = true; });
    queue.addOperation(cancelled);
    queue.addOperation(recorder(QStringLiteral("kept")));
    cancelled->cancel();
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();

    // Being cancelled costs the operation its body but not its finished state or its completion
    // callback.
    EXPECT_EQ(order(), QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_TRUE(completed.load());
}

TEST_F(OperationQueueTest, DrainingFromTheMainThreadWhileOperationsPostThereWithoutWaiting)
{
    ASSERT_TRUE(MainThread::isMainThread());
    const QString name = QStringLiteral("queue_test_progress");
    QStringList delivered;
    bool allOnMain = true;
    // This center is shared by the whole process, so the observer has to be removed at the end,
    // before the locals its handler refers to are gone.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, name, [&](const Notification &n) {
        allOnMain = allOnMain && MainThread::isMainThread();
        delivered << n.userInfo.value(QStringLiteral("step")).toString();
    });

    OperationQueue queue;
    for (int i = 0; i < 3; ++i) {
        queue.addOperation(std::make_shared<FunctionOperation>([&, i](FunctionOperation &) {
            QThread::msleep(5);
            // Must not wait: the main thread is blocked in the drain below and could not deliver,
            // so both threads would be stuck.
            center.postOnMainThread(
                name, nullptr, {{QStringLiteral("step"), QStringLiteral("note %1").arg(i)}}, false);
            MainThread::post([&, i] {
                allOnMain = allOnMain && MainThread::isMainThread();
                delivered << QStringLiteral("call %1").arg(i);
            });
        }));
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue.operationCount(), 0);
    // Nothing posted could run while the main thread was blocked in the drain.
    EXPECT_TRUE(delivered.isEmpty());

    // Three operations queue a note and a call each, which makes 6. They run one after another and
    // both kinds of post share one order, so each note comes right before its call.
    ASSERT_TRUE(waitUntil([&] { return delivered.size() == 6; }));
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(delivered, (QStringList{QStringLiteral("note 0"), QStringLiteral("call 0"),
                                      QStringLiteral("note 1"), QStringLiteral("call 1"),
                                      QStringLiteral("note 2"), QStringLiteral("call 2")}));
    center.removeObserver(this);
}

TEST_F(OperationQueueTest, DrainingWaitsForTheLastCompletionAndWorksFromSeveralThreads)
{
    OperationQueue queue;
    std::atomic<int> completed{0};
    for (int i = 0; i < 5; ++i) {
        auto operation =
            std::make_shared<FunctionOperation>([](FunctionOperation &) { QThread::msleep(10); });
        operation->setCompletionCallback([&] {
            // Delays the count, so a drain that waited only for the last main() would return with
            // 4 completions instead of 5.
            QThread::msleep(5);
            ++completed;
        });
        queue.addOperation(operation);
    }
    // Starts at -1, which no count can be, so a thread that never got as far as storing would
    // show.
    std::atomic<int> seenByOtherThread{-1};
    std::thread other([&] {
        queue.waitUntilAllOperationsAreFinished();
        seenByOtherThread = completed.load();
    });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(completed.load(), 5);
    other.join();
    EXPECT_EQ(seenByOtherThread.load(), 5);

    // An empty queue drains at once.
    queue.waitUntilAllOperationsAreFinished();
}

TEST_F(OperationQueueTest, CheckAndAddIsOneStepSoACountRuleHoldsUnderRacingThreads)
{
    OperationQueue queue;
    // The rule is given the queue's operations and allows one more only while fewer than two of
    // them are of this kind.
    const auto belowTwoKinds = [](const std::vector<OperationQueue::OperationPtr> &operations) {
        return countOf<KindOperation>(operations) < 2;
    };
    // A derived kind counts as the kind.
    auto first = std::make_shared<DerivedKindOperation>();
    ASSERT_TRUE(queue.addOperationIf(belowTwoKinds, first));
    // The first one now takes one of the two places and keeps it until released.
    ASSERT_TRUE(waitUntil([&] { return first->started.load(); }));

    // Sixteen threads compete for the one place left. If checking and adding were separate steps,
    // several could count 1 at the same moment and all get in.
    std::vector<std::shared_ptr<KindOperation>> candidates(16);
    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    for (auto &candidate : candidates) {
        candidate = std::make_shared<KindOperation>();
        // Takes its own copy of the shared pointer, since the loop's reference moves on while the
        // thread runs.
        threads.emplace_back([&, candidate] {
            if (queue.addOperationIf(belowTwoKinds, candidate))
                ++accepted;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(accepted.load(), 1);
    // The first one, still blocked in its loop, and the single winner.
    EXPECT_EQ(countOf<KindOperation>(queue.operations()), 2);

    // Other kinds are not held back by this rule.
    auto other = recorder(QStringLiteral("other"));
    // The kind limit is already reached, but this rule counts FunctionOperation, of which there
    // are none yet.
    EXPECT_TRUE(queue.addOperationIf(
        [](const auto &operations) { return countOf<FunctionOperation>(operations) < 2; }, other));

    // Once the running one finished, there is room again.
    first->release();
    // With the first one gone the count falls from 2 to 1, which is below the limit again.
    ASSERT_TRUE(waitUntil([&] { return first->isFinished(); }));
    auto later = std::make_shared<KindOperation>();
    EXPECT_TRUE(queue.addOperationIf(belowTwoKinds, later));

    // Releases the winner without having to know which one it is. For the fifteen refused this
    // only sets a flag, as they never ran and have no loop. One that has not started yet reads the
    // flag in main() and skips its loop, so the drain below can end.
    for (auto &candidate : candidates)
        candidate->release();
    later->release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order(), QStringList{QStringLiteral("other")});
}

TEST_F(OperationQueueTest, OperationsListsTheRunningOneThenTheWaitingOnes)
{
    OperationQueue queue;
    auto running = std::make_shared<WaitingOperation>();
    auto second = recorder(QStringLiteral("second"));
    auto third = recorder(QStringLiteral("third"));
    queue.addOperation(running);
    // Once it has started, the two added next can only be waiting behind it.
    ASSERT_TRUE(waitUntil([&] { return running->started.load(); }));
    queue.addOperation(second);
    queue.addOperation(third);

    const auto listed = queue.operations();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], running);
    EXPECT_EQ(listed[1], second);
    EXPECT_EQ(listed[2], third);
    EXPECT_EQ(queue.operationCount(), 3);
    EXPECT_TRUE(running->isExecuting());
    EXPECT_FALSE(second->isExecuting());
    EXPECT_FALSE(second->isFinished());

    running->release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(queue.operations().empty());
    EXPECT_FALSE(running->isExecuting());
    EXPECT_TRUE(running->isFinished());
    // Released and not cancelled, so the loop ended without a cancel being seen.
    EXPECT_FALSE(running->sawCancel.load());
}

TEST_F(OperationQueueTest, ASuspendedQueueStartsNothingUntilResumed)
{
    OperationQueue queue;
    queue.setSuspended(true);
    queue.addOperation(recorder(QStringLiteral("held")));
    // Gives an operation that started wrongly the time to show up in the order.
    QThread::msleep(50);
    EXPECT_TRUE(order().isEmpty());
    EXPECT_EQ(queue.operationCount(), 1);
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order(), QStringList{QStringLiteral("held")});
}

TEST_F(OperationQueueTest, RefusesNullOperationsAndOperationsAddedBefore)
{
    OperationQueue first;
    OperationQueue second;
    // Keeps the operation waiting, so the repeated adds meet one that has not run yet.
    first.setSuspended(true);
    auto operation = recorder(QStringLiteral("once"));
    first.addOperation(operation);
    first.addOperation(operation);
    second.addOperation(operation);
    // Shows that the refusal comes before the rule is asked, even though this rule would say yes.
    bool asked = false;
    EXPECT_FALSE(second.addOperationIf(
        [&](const auto &) {
            asked = true;
            return true;
        },
        operation));
    EXPECT_FALSE(asked);
    first.addOperation(nullptr);
    EXPECT_FALSE(first.addOperationIf([](const auto &) { return true; }, nullptr));

    EXPECT_EQ(first.operationCount(), 1);
    EXPECT_EQ(second.operationCount(), 0);
    // The refused adds left the operation with the first queue's thread.
    EXPECT_EQ(operation->queueThread(), first.thread());
    first.setSuspended(false);
    first.waitUntilAllOperationsAreFinished();
    second.waitUntilAllOperationsAreFinished();
    // It was offered twice to each queue and still ran once.
    EXPECT_EQ(order(), QStringList{QStringLiteral("once")});
}

TEST_F(OperationQueueTest, DestroyingTheQueueCancelsEverythingAndStopsItsThread)
{
    auto running = std::make_shared<WaitingOperation>();
    auto waiting = recorder(QStringLiteral("waiting"));
    std::atomic<bool> waitingCompleted{false};
    waiting->setCompletionCallback([&] { waitingCompleted = true; });
    // Becomes null when the thread object is deleted, so it can be checked after the queue is gone
    // without touching a dead object.
    QPointer<QThread> thread;
    {
        OperationQueue queue;
        thread = queue.thread();
        queue.addOperation(running);
        queue.addOperation(waiting);
        // The scope must not end earlier, or the first operation might be cancelled before it ran
        // and would never see the cancel in its loop.
        ASSERT_TRUE(waitUntil([&] { return running->started.load(); }));
    }
    EXPECT_TRUE(thread.isNull());
    EXPECT_TRUE(running->sawCancel.load());
    EXPECT_TRUE(running->isFinished());
    EXPECT_TRUE(waiting->isCancelled());
    EXPECT_TRUE(waiting->isFinished());
    // Destroying the queue still completes the waiting operation, although its body was never run.
    EXPECT_TRUE(waitingCompleted.load());
    EXPECT_TRUE(order().isEmpty());
}

TEST_F(OperationQueueTest, MainRunsTimersOnTheQueueThreadAndItsDeferredDeletesHappenAfterwards)
{
    // Sets a flag when it is destroyed.
    class Tracked : public QObject
    {
    public:
        explicit Tracked(std::atomic<bool> &destroyed) : m_destroyed(destroyed) {}
        ~Tracked() override { m_destroyed = true; }

    private:
        std::atomic<bool> &m_destroyed;
    };

    OperationQueue queue;
    std::atomic<bool> timerFired{false};
    std::atomic<bool> timerOnQueueThread{false};
    std::atomic<bool> destroyed{false};
    // Starts as true, so the check also fails if the body never gets as far as storing it.
    std::atomic<bool> destroyedBeforeReturn{true};
    queue.addOperation(std::make_shared<FunctionOperation>([&](FunctionOperation &self) {
        QEventLoop loop;
        // The loop is the context object, so the timer's function runs on the thread the loop
        // lives on, here the queue's.
        QTimer::singleShot(10, &loop, [&] {
            timerFired = true;
            timerOnQueueThread = QThread::currentThread() == self.queueThread();
            loop.quit();
        });
        loop.exec();
        (new Tracked(destroyed))->deleteLater();
        // The delete was requested after the loop had ended, so nothing inside main() handles it
        // and the object must still be there. It has to be gone by the time the drain returns.
        destroyedBeforeReturn = destroyed.load();
    }));
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(timerFired.load());
    EXPECT_TRUE(timerOnQueueThread.load());
    EXPECT_FALSE(destroyedBeforeReturn.load());
    EXPECT_TRUE(destroyed.load());
}
