/*
 * Checks delayed work on two schedulers: one that moves only when a test advances it, and one that
 * runs on real time through the main event loop. Most tests queue closures that append a label to
 * the fixture's list, then move time and compare the labels with the expected order. Requests
 * belong to an owner, may carry a name and return a handle, and the tests cancel by each of these.
 * The shared scheduler is process-wide state, so the fixture resets it before and after each test.
 */
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/SystemScheduler.h"
#include "tests/support/TempEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <limits>
#include <thread>

namespace {

// The owners are told apart by address; the characters stored in them are never read.
const char ownerA = 'a';
const char ownerB = 'b';

// Spins the main loop for `ms` milliseconds so that anything due in that time runs.
void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        // The 5 ms cap and the 1 ms sleep keep each pass short, so the elapsed time is checked
        // often without a busy loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

} // namespace

class SchedulerTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        Scheduler::resetShared();
    }
    void TearDown() override
    {
        Scheduler::resetShared();
        TempEnvironment::TearDown();
    }

    // The label is copied into the closure but the list is reached through `this`, so the closure
    // must not run after the fixture is gone. The list has no lock, which relies on the work
    // running on the main thread.
    std::function<void()> record(const QString &what)
    {
        return [this, what] {
            ran << what;
        };
    }

    QStringList ran;
};

TEST_F(SchedulerTest, ManualSchedulerRunsNothingUntilTimeMovesThenRunsInTimeOrder)
{
    auto clock = std::make_shared<ManualClock>(1000.0);
    ManualScheduler scheduler(clock);
    QList<double> seenAt;
    // Reads the clock while the work runs, which shows whether the clock steps from one due time
    // to the next or jumps straight to the target.
    auto at = [&](const QString &what) {
        return [&, what] {
            ran << what;
            seenAt << clock->secondsSinceEpoch();
        };
    };
    scheduler.performAfterDelay(3.0, &ownerA, at(QStringLiteral("three")));
    scheduler.performAfterDelay(1.0, &ownerA, at(QStringLiteral("one")));
    scheduler.performAfterDelay(2.0, &ownerB, at(QStringLiteral("two")));
    scheduler.performAfterDelay(1.0, &ownerB, at(QStringLiteral("one again")));
    scheduler.performAfterDelay(0.0, &ownerB, at(QStringLiteral("now")));

    // Turning the event loop makes no difference to a manual scheduler, so even the request with
    // zero delay stays among the five pending.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 5);

    scheduler.advance(0.0);
    EXPECT_EQ(ran, QStringList{QStringLiteral("now")});

    // Covers due times up to 2.5. The two requests for 1.0 run in the order they were made, then
    // the one for 2.0, while the one for 3.0 stays queued.
    scheduler.advance(2.5);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("now"), QStringLiteral("one"),
                                QStringLiteral("one again"), QStringLiteral("two")}));
    // Each ran with the clock at its own due time; the clock ends at the target.
    EXPECT_EQ(seenAt, (QList<double>{1000.0, 1001.0, 1001.0, 1002.0}));
    EXPECT_DOUBLE_EQ(clock->secondsSinceEpoch(), 1002.5);
    EXPECT_DOUBLE_EQ(scheduler.now(), 2.5);

    // Moves to 2.9, just short of the last request; the next 0.1 reaches 3.0 exactly, and a
    // request due at the target time does run.
    scheduler.advance(0.4);
    EXPECT_EQ(ran.size(), 4);
    scheduler.advance(0.1);
    EXPECT_EQ(ran.last(), QStringLiteral("three"));
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(SchedulerTest, ManualSchedulerHonoursRequestsMadeByRunningWorkWhenTheyFallDue)
{
    ManualScheduler scheduler;
    // Delays asked for by running work count from that work's due time of 1.0, not from the
    // advance's target of 2.0. The scheduler therefore has to pick the next request afresh after
    // each one it runs.
    scheduler.performAfterDelay(1.0, &ownerA, [&] {
        ran << QStringLiteral("first");
        // Due at 1.5, before the request already waiting for 1.8.
        scheduler.performAfterDelay(0.5, &ownerA, record(QStringLiteral("chained")));
        // Due at 1.0, right now: still runs in this advance.
        scheduler.performAfterDelay(0.0, &ownerA, record(QStringLiteral("immediate")));
        // Due at 6.0, beyond this advance.
        scheduler.performAfterDelay(5.0, &ownerA, record(QStringLiteral("later")));
    });
    scheduler.performAfterDelay(1.8, &ownerB, record(QStringLiteral("waiting")));

    scheduler.advance(2.0);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("immediate"),
                                QStringLiteral("chained"), QStringLiteral("waiting")}));
    EXPECT_EQ(scheduler.pendingCount(), 1);
    // Goes from 2.0 to 6.0, exactly the due time of the last request.
    scheduler.advance(4.0);
    EXPECT_EQ(ran.last(), QStringLiteral("later"));
}

TEST_F(SchedulerTest, CancellingByOwnerByNameOrHandleStopsExactlyThoseRequests)
{
    struct Case
    {
        const char *label;
        // Receives the handle of the "A retry" request; the cases that cancel through the
        // scheduler ignore it.
        std::function<void(Scheduler &, Scheduler::Handle &)> cancel;
        QStringList survivors;
    };
    // Both owners use this name, so cancelling it for one owner must leave the other's request in
    // place.
    const QString timeout = QStringLiteral("timeout");
    const std::vector<Case> cases{
        {"by owner",
         [](Scheduler &s, Scheduler::Handle &) { s.cancelPreviousPerformRequests(&ownerA); },
         {QStringLiteral("B timeout"), QStringLiteral("B plain")}},
        {"by owner and name",
         [&](Scheduler &s, Scheduler::Handle &) {
             s.cancelPreviousPerformRequests(&ownerA, timeout);
         },
         {QStringLiteral("A plain"), QStringLiteral("A retry"), QStringLiteral("B timeout"),
          QStringLiteral("B plain")}},
        {"unnamed of an owner",
         [](Scheduler &s, Scheduler::Handle &) {
             // A null name selects only the requests made without a name. It is not a wildcard, so
             // both named requests of this owner survive; leaving the argument out, as in the
             // first case, cancels them all.
             s.cancelPreviousPerformRequests(&ownerA, QString());
         },
         {QStringLiteral("A timeout"), QStringLiteral("A retry"), QStringLiteral("B timeout"),
          QStringLiteral("B plain")}},
        {"by handle",
         [](Scheduler &, Scheduler::Handle &h) { h.cancel(); },
         {QStringLiteral("A timeout"), QStringLiteral("A plain"), QStringLiteral("B timeout"),
          QStringLiteral("B plain")}},
        {"another owner's name",
         [&](Scheduler &s, Scheduler::Handle &) {
             // This name exists only under the other owner, so nothing matches and all five
             // requests survive.
             s.cancelPreviousPerformRequests(&ownerB, QStringLiteral("retry"));
         },
         {QStringLiteral("A timeout"), QStringLiteral("A plain"), QStringLiteral("A retry"),
          QStringLiteral("B timeout"), QStringLiteral("B plain")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ran.clear();
        // A new scheduler for each case keeps cancelled or leftover requests from reaching the
        // next one. The delays rise from 1 to 5, so the survivors run in the order the table lists
        // them.
        ManualScheduler scheduler;
        const auto timeoutA =
            scheduler.performAfterDelay(1.0, &ownerA, timeout, record(QStringLiteral("A timeout")));
        scheduler.performAfterDelay(2.0, &ownerA, record(QStringLiteral("A plain")));
        auto retry = scheduler.performAfterDelay(3.0, &ownerA, QStringLiteral("retry"),
                                                 record(QStringLiteral("A retry")));
        scheduler.performAfterDelay(4.0, &ownerB, timeout, record(QStringLiteral("B timeout")));
        scheduler.performAfterDelay(5.0, &ownerB, record(QStringLiteral("B plain")));

        c.cancel(scheduler, retry);
        // Cancelled requests must leave the count at once, before time moves.
        EXPECT_EQ(scheduler.pendingCount(), c.survivors.size());
        scheduler.advance(10.0);
        EXPECT_EQ(ran, c.survivors);
        // A handle stops being pending whether its request ran or was cancelled, so both checks
        // hold in every case.
        EXPECT_FALSE(timeoutA.isPending());
        EXPECT_FALSE(retry.isPending());
    }
}

TEST_F(SchedulerTest, HandlesReportPendingUntilRunAndCancelAfterwardsIsHarmless)
{
    ManualScheduler scheduler;
    // A handle that belongs to no request is never pending and can be cancelled without effect.
    Scheduler::Handle none;
    EXPECT_FALSE(none.isPending());
    none.cancel();

    auto handle = scheduler.performAfterDelay(1.0, &ownerA, record(QStringLiteral("x")));
    // Copies refer to the same request rather than to a snapshot, so this one must turn not
    // pending when the work runs.
    const Scheduler::Handle copy = handle;
    EXPECT_TRUE(copy.isPending());
    EXPECT_EQ(scheduler.pendingCount(&ownerA), 1);
    EXPECT_EQ(scheduler.pendingCount(&ownerB), 0);

    scheduler.advance(1.0);
    EXPECT_EQ(ran, QStringList{QStringLiteral("x")});
    EXPECT_FALSE(copy.isPending());
    handle.cancel();
    scheduler.cancelPreviousPerformRequests(&ownerA);
    EXPECT_EQ(ran.size(), 1);

    // A cancelled handle's copies see the cancellation too, and a cancel by owner shows in them.
    auto second = scheduler.performAfterDelay(1.0, &ownerA, record(QStringLiteral("y")));
    scheduler.cancelPreviousPerformRequests(&ownerA);
    EXPECT_FALSE(second.isPending());
}

TEST_F(SchedulerTest, WorkThatArrivesFirstCancelsItsOwnTimeoutInTheSameAdvance)
{
    ManualScheduler scheduler;
    const QString timeout = QStringLiteral("timeout");
    scheduler.performAfterDelay(30.0, &ownerA, timeout, record(QStringLiteral("timed out")));
    // The reply falls due at 2 and cancels the timeout set for 30, while the same advance is
    // already heading for 60. An advance that gathered its due work up front would still run the
    // timeout.
    scheduler.performAfterDelay(2.0, &ownerB, [&] {
        ran << QStringLiteral("reply");
        scheduler.cancelPreviousPerformRequests(&ownerA, timeout);
    });
    scheduler.advance(60.0);
    EXPECT_EQ(ran, QStringList{QStringLiteral("reply")});
}

TEST_F(SchedulerTest, NegativeDelaysCountAsZeroAndNeverRunInsideTheRequest)
{
    ManualScheduler scheduler;
    scheduler.performAfterDelay(-5.0, &ownerA, record(QStringLiteral("negative")));
    // NaN compares false with everything, so it would have no place in an ordering by due time.
    // Treated as zero, it runs right after the negative request made before it.
    scheduler.performAfterDelay(std::numeric_limits<double>::quiet_NaN(), &ownerA,
                                record(QStringLiteral("nan")));
    EXPECT_TRUE(ran.isEmpty());
    scheduler.advance(0.0);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("negative"), QStringLiteral("nan")}));
    EXPECT_DOUBLE_EQ(scheduler.now(), 0.0);
}

TEST_F(SchedulerTest, SystemSchedulerRunsAWorkerThreadsRequestOnTheMainThreadAfterItsDelay)
{
    SystemScheduler scheduler;
    std::atomic<bool> fired{false};
    std::atomic<bool> onMain{false};
    QElapsedTimer sinceRequest;
    qint64 firedAfterMs = -1;

    std::thread worker([&] {
        // Started before the request is made, so the measured time cannot come out shorter than
        // the real delay.
        sinceRequest.start();
        scheduler.performAfterDelay(0.1, &ownerA, [&] {
            firedAfterMs = sinceRequest.elapsed();
            onMain = MainThread::isMainThread();
            fired = true;
        });
    });
    worker.join();
    // The main thread has only been waiting in join() and has not turned its event loop, so the
    // work cannot have run yet.
    EXPECT_FALSE(fired.load());
    ASSERT_TRUE(waitUntil([&] { return fired.load(); }));
    EXPECT_TRUE(onMain.load());
    // The delay is 100 ms; the lower bound leaves 10 ms for a timer that fires slightly early.
    EXPECT_GE(firedAfterMs, 90);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(SchedulerTest, SystemSchedulerKeepsTheOrderOfDelays)
{
    SystemScheduler scheduler;
    scheduler.performAfterDelay(0.12, &ownerA, record(QStringLiteral("late")));
    scheduler.performAfterDelay(0.0, &ownerA, record(QStringLiteral("next turn")));
    scheduler.performAfterDelay(0.05, &ownerA, record(QStringLiteral("soon")));
    // A zero delay means a later turn of the event loop, not a call made inside the request.
    EXPECT_TRUE(ran.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("next turn"), QStringLiteral("soon"),
                                QStringLiteral("late")}));
}

TEST_F(SchedulerTest, SystemSchedulerCancellationsFromAnyThreadStopPendingRequests)
{
    SystemScheduler scheduler;
    const QString timeout = QStringLiteral("timeout");
    scheduler.performAfterDelay(0.05, &ownerA, record(QStringLiteral("A plain")));
    scheduler.performAfterDelay(0.05, &ownerB, timeout, record(QStringLiteral("B timeout")));
    auto handle = scheduler.performAfterDelay(0.05, &ownerB, record(QStringLiteral("B by handle")));
    // Due 10 ms after the three requests to be cancelled, so once this one has run, theirs would
    // have been due as well.
    scheduler.performAfterDelay(0.06, &ownerB, record(QStringLiteral("B kept")));

    std::thread worker([&] {
        scheduler.cancelPreviousPerformRequests(&ownerA);
        scheduler.cancelPreviousPerformRequests(&ownerB, timeout);
        handle.cancel();
    });
    // The loop has not turned since the requests were made, so all the cancellations are in place
    // before anything can run, however slow the worker is.
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return !ran.isEmpty(); }));
    spin(100);
    EXPECT_EQ(ran, QStringList{QStringLiteral("B kept")});
}

TEST_F(SchedulerTest, DestroyingASystemSchedulerDropsItsPendingRequests)
{
    {
        SystemScheduler scheduler;
        scheduler.performAfterDelay(0.0, &ownerA, record(QStringLiteral("main")));
        // Requests made on another thread may reach the main loop by a different route, so both
        // kinds are left pending when the scheduler goes.
        std::thread worker(
            [&] { scheduler.performAfterDelay(0.0, &ownerA, record(QStringLiteral("worker"))); });
        worker.join();
    }
    // Gives events left over from the destroyed scheduler a chance to run; none may call the work.
    spin(50);
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(SchedulerTest, TheSharedSchedulerIsReplaceableAndResets)
{
    EXPECT_NE(dynamic_cast<SystemScheduler *>(&Scheduler::shared()), nullptr);
    auto manual = std::make_shared<ManualScheduler>();
    Scheduler::setShared(manual);
    EXPECT_EQ(&Scheduler::shared(), manual.get());

    Scheduler::shared().performAfterDelay(1.0, &ownerA, record(QStringLiteral("x")));
    // Real time passes here, but the replacement follows only its own advance().
    spin(20);
    EXPECT_TRUE(ran.isEmpty());
    manual->advance(1.0);
    EXPECT_EQ(ran, QStringList{QStringLiteral("x")});

    Scheduler::resetShared();
    EXPECT_NE(dynamic_cast<SystemScheduler *>(&Scheduler::shared()), nullptr);
}
