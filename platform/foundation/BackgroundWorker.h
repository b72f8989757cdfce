#pragma once

#include "LifetimeToken.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class OperationQueue;

// The one way this code works in the background: a named serial worker. Jobs run one at a time,
// in the order given, on a thread of the worker's own, started with the first job (a worker that
// is never given a job costs no thread). It runs on an OperationQueue, which also serves the
// Operation subclasses (network operations) that need an event loop of their own.
//
// A job with a result for the main thread hands it over through run(job, owner, deliver): the
// delivery runs on the main thread, later, and only while the owner's LifetimeToken lives.
//
// Shutdown: the destructor lets every job given before it run (a job that releases a connection
// is never lost), then stops the thread; nothing is left running at exit. An owner whose jobs may
// run long makes them stop early (a cancelled flag, or NewestWork) before the worker goes. The
// members a job uses must outlive the worker: declare the worker after them.
//
// Threading: run(), cancelWaiting() and waitUntilIdle() from any thread but the worker's own; the
// destructor on the owner's thread.
class BackgroundWorker
{
public:
    explicit BackgroundWorker(QString name);
    BackgroundWorker(const BackgroundWorker &) = delete;
    BackgroundWorker &operator=(const BackgroundWorker &) = delete;
    ~BackgroundWorker();

    QString name() const { return m_name; }

    void run(std::function<void()> job);

    // Runs `job` on the worker, then `deliver(result)` on the main thread while `owner` lives.
    template <typename Job, typename Deliver>
    void run(Job job, std::weak_ptr<void> owner, Deliver deliver)
    {
        run([job = std::move(job), owner = std::move(owner), deliver = std::move(deliver)] {
            auto result = job();
            deliverWhileAlive(owner, [deliver, result = std::move(result)] { deliver(result); });
        });
    }

    // Drops the jobs that have not started; the running one goes on.
    void cancelWaiting();
    // Blocks until every job given so far has run. Jobs must not wait for the main thread
    // meanwhile when this is called from it.
    void waitUntilIdle();
    // No job waiting or running.
    bool isIdle() const;

    // Queues `work` on the main thread, where it runs only while `owner` lives. From any thread.
    static void deliverWhileAlive(std::weak_ptr<void> owner, std::function<void()> work);

private:
    OperationQueue *existingQueue() const;

    const QString m_name;
    mutable std::mutex m_mutex;
    std::unique_ptr<OperationQueue> m_queue;
};

// The form a search takes: each start() supersedes the jobs started before it, and the newest
// alone delivers. A superseded job that has not started is skipped; a running one sees its
// isCurrent() answer false and may stop early; its result is never delivered. The jobs run in
// order on a worker of their own, so that a job may use a connection that only this worker uses.
//
// Threading: start(), supersede(), isPending() and destruction on the main thread; a job's
// isCurrent() from the worker. The destructor supersedes every job and waits for the running one.
class NewestWork
{
public:
    using IsCurrent = std::function<bool()>;

    explicit NewestWork(QString name);
    NewestWork(const NewestWork &) = delete;
    NewestWork &operator=(const NewestWork &) = delete;
    ~NewestWork();

    // `job(isCurrent)` runs on the worker and answers a result; `deliver(result)` runs on the main
    // thread if no later start() or supersede() came meanwhile.
    template <typename Job, typename Deliver> void start(Job job, Deliver deliver)
    {
        const quint64 generation = m_generation->fetch_add(1) + 1;
        const std::shared_ptr<std::atomic<quint64>> latest = m_generation;
        IsCurrent isCurrent = [latest, generation] {
            return latest->load() == generation;
        };
        m_worker.run([job = std::move(job), isCurrent, latest, generation, owner = m_alive.watch(),
                      this, deliver = std::move(deliver)] {
            if (!isCurrent())
                return;
            auto result = job(isCurrent);
            if (!isCurrent())
                return;
            BackgroundWorker::deliverWhileAlive(
                owner, [this, latest, generation, deliver, result = std::move(result)] {
                    if (latest->load() != generation)
                        return;
                    m_delivered = generation;
                    deliver(result);
                });
        });
    }

    // Every job started so far will not deliver; nothing new starts.
    void supersede();
    // Between a start() and its delivery, unless superseded meanwhile.
    bool isPending() const;
    // Runs `job` after the jobs started so far, whatever became of them (closing a connection).
    void runAfter(std::function<void()> job) { m_worker.run(std::move(job)); }

private:
    const std::shared_ptr<std::atomic<quint64>> m_generation =
        std::make_shared<std::atomic<quint64>>(0);
    quint64 m_delivered = 0;
    LifetimeToken m_alive;
    // Last: goes first, after the running job has returned.
    BackgroundWorker m_worker;
};
