#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/LifetimeToken.h"
#include "platform/foundation/MainThread.h"
#include "tests/support/TempEnvironment.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Holds the worker in a job until the test lets it go.
class Gate
{
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool waitEntered()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_entered = false;
};

// What the worker did, as the main thread and the jobs record it.
struct Journal
{
    std::mutex mutex;
    QStringList lines;
    void add(const QString &line)
    {
        std::lock_guard lock(mutex);
        lines.append(line);
    }
    QStringList snapshot()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
};

} // namespace

// Jobs run in the order given, off the main thread, one at a time; results come back on the main
// thread, and only to an owner that still lives.
TEST(BackgroundWorkerTest, RunsInOrderOffTheMainThreadAndDeliversToLivingOwners)
{
    Journal journal;
    auto living = std::make_unique<LifetimeToken>();
    auto gone = std::make_unique<LifetimeToken>();
    Gate gate;
    QThread *jobThread = nullptr;
    {
        BackgroundWorker worker(QStringLiteral("Test"));
        EXPECT_TRUE(worker.isIdle());
        worker.run([&] { gate.pass(); });
        for (int i = 1; i <= 3; ++i) {
            worker.run(
                [&, i] {
                    jobThread = QThread::currentThread();
                    journal.add(QStringLiteral("job %1").arg(i));
                    return i * 10;
                },
                (i == 2 ? gone : living)->watch(),
                [&](int result) {
                    EXPECT_TRUE(MainThread::isMainThread());
                    journal.add(QStringLiteral("delivered %1").arg(result));
                });
        }
        ASSERT_TRUE(gate.waitEntered());
        EXPECT_FALSE(worker.isIdle());
        gone.reset();
        gate.open();
        worker.waitUntilIdle();
        EXPECT_TRUE(worker.isIdle());
        EXPECT_EQ(journal.snapshot(), (QStringList{"job 1", "job 2", "job 3"}));
        EXPECT_NE(jobThread, QCoreApplication::instance()->thread());
    }
    ASSERT_TRUE(waitUntil([&] { return journal.snapshot().size() == 5; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(journal.snapshot(),
              (QStringList{"job 1", "job 2", "job 3", "delivered 10", "delivered 30"}));
}

// Going away, the worker runs what it was given (the last job may release a resource), and
// cancelWaiting() drops what has not started.
TEST(BackgroundWorkerTest, ShutdownRunsTheGivenJobsAndCancelDropsTheWaitingOnes)
{
    Journal journal;
    Gate gate;
    {
        BackgroundWorker worker(QStringLiteral("Test"));
        worker.run([&] { gate.pass(); });
        worker.run([&] { journal.add(QStringLiteral("dropped")); });
        ASSERT_TRUE(gate.waitEntered());
        worker.cancelWaiting();
        worker.run([&] { journal.add(QStringLiteral("release")); });
        gate.open();
    }
    EXPECT_EQ(journal.snapshot(), QStringList{"release"});
}

// Of searches typed one after the other, the newest alone delivers: one that waited is skipped,
// one that runs sees it is overtaken, and supersede() leaves nothing pending.
TEST(BackgroundWorkerTest, TheNewestWorkAloneDelivers)
{
    Journal journal;
    Gate gate;
    std::atomic<bool> sawOvertaken{false};
    NewestWork search(QStringLiteral("Search"));
    EXPECT_FALSE(search.isPending());
    const auto record = [&](const QString &result) {
        journal.add(QStringLiteral("delivered ") + result);
    };
    search.start(
        [&](const NewestWork::IsCurrent &isCurrent) {
            gate.pass();
            sawOvertaken = !isCurrent();
            journal.add(QStringLiteral("ran a"));
            return QStringLiteral("a");
        },
        record);
    ASSERT_TRUE(gate.waitEntered());
    for (const QString &text : {QStringLiteral("ab"), QStringLiteral("abc")}) {
        search.start(
            [&journal, text](const NewestWork::IsCurrent &) {
                journal.add(QStringLiteral("ran ") + text);
                return text;
            },
            record);
    }
    EXPECT_TRUE(search.isPending());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !search.isPending(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(sawOvertaken);
    EXPECT_EQ(journal.snapshot(), (QStringList{"ran a", "ran abc", "delivered abc"}));

    search.start([](const NewestWork::IsCurrent &) { return QStringLiteral("abcd"); }, record);
    search.supersede();
    EXPECT_FALSE(search.isPending());
    bool closed = false;
    search.runAfter([&] { closed = true; });
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(journal.snapshot().size(), 3);
}

// A search object that goes while its job runs lets the job see it is overtaken (the job here
// runs until then), waits for it, and delivers nothing afterwards.
TEST(BackgroundWorkerTest, NewestWorkGoingAwayStopsItsJobAndDeliversNothing)
{
    std::atomic<bool> started{false};
    std::atomic<bool> sawOvertaken{false};
    bool delivered = false;
    auto search = std::make_unique<NewestWork>(QStringLiteral("Search"));
    search->start(
        [&](const NewestWork::IsCurrent &isCurrent) {
            started = true;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (isCurrent() && std::chrono::steady_clock::now() < deadline)
                QThread::yieldCurrentThread();
            sawOvertaken = !isCurrent();
            return 1;
        },
        [&](int) { delivered = true; });
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    search.reset();
    EXPECT_TRUE(sawOvertaken);
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}
