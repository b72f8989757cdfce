/*
 * Checks how work gets to the main thread: run() with waiting runs it inside the call or blocks a
 * worker until it is done, while run() without waiting and post() queue it. The test bodies
 * themselves are on the main thread, so queued work runs only once waitUntil() lets events
 * through.
 */
#include "platform/foundation/MainThread.h"
#include "tests/support/TempEnvironment.h"

#include <QCoreApplication>
#include <QStringList>

#include <thread>

class MainThreadTest : public TempEnvironment
{
};

TEST_F(MainThreadTest, KnowsWhichThreadIsTheMainOne)
{
    EXPECT_TRUE(MainThread::isMainThread());
    // Starts as true, so a worker that never stored its answer would fail the check too.
    std::atomic<bool> workerIsMain{true};
    std::thread worker([&] { workerIsMain = MainThread::isMainThread(); });
    worker.join();
    EXPECT_FALSE(workerIsMain.load());
}

TEST_F(MainThreadTest, RunAndWaitFromTheMainThreadRunsDirectly)
{
    bool ran = false;
    MainThread::run([&] { ran = true; }, true);
    // No event was processed, so it can only have run inside the call.
    EXPECT_TRUE(ran);
}

TEST_F(MainThreadTest, RunAndWaitFromAWorkerBlocksUntilTheWorkRanOnTheMainThread)
{
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> ranBeforeReturn{false};
    std::atomic<bool> workerDone{false};
    bool ran = false;
    std::thread worker([&] {
        MainThread::run(
            [&] {
                QThread::msleep(20); // the worker must still be waiting after this
                ranOnMain = MainThread::isMainThread();
                ran = true;
            },
            true);
        ranBeforeReturn = ran;
        workerDone = true;
    });
    // This has to come before join(): the worker is blocked until the main thread runs its work,
    // and a main thread sitting in join() would never do so.
    ASSERT_TRUE(waitUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain.load());
    EXPECT_TRUE(ranBeforeReturn.load());
}

TEST_F(MainThreadTest, RunWithoutWaitingAndPostAlwaysQueueInOrder)
{
    // Appended to and read on the main thread only, so it needs no lock.
    QStringList ran;
    MainThread::run([&] { ran << QStringLiteral("run"); }, false);
    MainThread::post([&] { ran << QStringLiteral("post"); });
    // Even from the main thread nothing runs inside the call.
    EXPECT_TRUE(ran.isEmpty());

    std::atomic<bool> ranOnMain{true};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            MainThread::post([&, i] {
                ranOnMain = ranOnMain && MainThread::isMainThread();
                ran << QStringLiteral("worker %1").arg(i);
            });
        }
    });
    // The worker returns without the main thread turning its loop.
    worker.join();
    // Two entries queued from the main thread and three from the worker make 5.
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 5; }));
    EXPECT_EQ(
        ran, (QStringList{QStringLiteral("run"), QStringLiteral("post"), QStringLiteral("worker 0"),
                          QStringLiteral("worker 1"), QStringLiteral("worker 2")}));
    EXPECT_TRUE(ranOnMain.load());
}
