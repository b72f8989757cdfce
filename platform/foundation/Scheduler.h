#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// Runs work on the main thread after a delay in seconds: the deferred calls and one-shot timers
// of screens and requests. Every request names an owner (the object it acts for) and optionally a
// name, so that an owner cancels all of its pending requests, or one kind of them, on teardown or
// when the awaited event arrives; a returned Handle cancels just that request.
//
// SystemScheduler runs requests on real timers; ManualScheduler runs them only when a test moves
// its time, so that tests never wait. Code reaches the one in use through Scheduler::shared().
//
// Threading: requests and cancellations come from any thread; the work always runs on the main
// thread (for ManualScheduler: on the thread that advances it). A request cancelled before its
// work starts never runs. Replace the shared scheduler only while no other thread uses it (tests,
// in SetUp); do not destroy a scheduler from inside one of its own requests.
class Scheduler
{
public:
    // Cancels one request. Copies refer to the same request; a default Handle refers to none.
    class Handle
    {
    public:
        Handle() = default;
        // Harmless once the request ran or was cancelled.
        void cancel();
        // True until the request runs or is cancelled.
        bool isPending() const;

    private:
        friend class Scheduler;
        explicit Handle(std::shared_ptr<std::atomic<int>> state) : m_state(std::move(state)) {}
        std::shared_ptr<std::atomic<int>> m_state;
    };

    Scheduler() = default;
    Scheduler(const Scheduler &) = delete;
    Scheduler &operator=(const Scheduler &) = delete;
    virtual ~Scheduler() = default;

    static Scheduler &shared();
    // A null scheduler restores the system scheduler.
    static void setShared(std::shared_ptr<Scheduler> scheduler);
    static void resetShared();

    // A negative delay counts as zero: the work runs on a later turn of the main loop, never
    // inside this call.
    Handle performAfterDelay(double delay, const void *owner, std::function<void()> work);
    Handle performAfterDelay(double delay, const void *owner, const QString &name,
                             std::function<void()> work);

    // Cancels every pending request of `owner`, named or not.
    void cancelPreviousPerformRequests(const void *owner);
    // Cancels the pending requests of `owner` with this name (an empty name: the unnamed ones).
    void cancelPreviousPerformRequests(const void *owner, const QString &name);

    // Requests not yet run nor cancelled; of `owner` only when it is not null.
    int pendingCount(const void *owner = nullptr) const;

protected:
    // Arranges for fire(id) after `delay` seconds (>= 0), on the thread that runs work.
    virtual void schedule(quint64 id, double delay) = 0;
    // Runs request `id` unless it was cancelled or already ran; answers whether it ran.
    bool fire(quint64 id);

private:
    enum State { Pending, Ran, Cancelled };

    struct Request
    {
        const void *owner = nullptr;
        QString name;
        std::function<void()> work;
        std::shared_ptr<std::atomic<int>> state;
    };

    template <typename Match> void cancelMatching(Match match);

    mutable std::mutex m_mutex;
    quint64 m_nextId = 1;
    // Requests waiting for their time, by id (ids grow in request order).
    std::map<quint64, Request> m_requests;
};
