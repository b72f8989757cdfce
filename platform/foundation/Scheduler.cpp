/*
 * Keeps delayed requests in a map by id and runs each at most once when the concrete scheduler
 * calls fire. performAfterDelay stores the request and then asks schedule for a timer; a
 * cancellation or the timer settles it later. An atomic state shared by request and Handle decides
 * between running and cancelling, since the first to move it away from Pending wins. The mutex
 * guards the map and is released before foreign code runs, be it a request's work or its
 * destructors.
 */
#include "Scheduler.h"

#include "SystemScheduler.h"

#include <vector>

namespace {

std::mutex &schedulerMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::shared_ptr<Scheduler> &installedScheduler()
{
    static auto *scheduler = new std::shared_ptr<Scheduler>;
    return *scheduler;
}

// Never freed: its timers belong to the main thread and must not be torn down after the
// application object is gone.
Scheduler &systemScheduler()
{
    static auto *scheduler = new SystemScheduler;
    return *scheduler;
}

} // namespace

void Scheduler::Handle::cancel()
{
    if (!m_state)
        return;
    // Changes the state alone. The request stays in the map until its time comes or its owner
    // cancels, which is why pendingCount looks at the state.
    int expected = Pending;
    m_state->compare_exchange_strong(expected, Cancelled);
}

bool Scheduler::Handle::isPending() const
{
    return m_state && m_state->load() == Pending;
}

Scheduler &Scheduler::shared()
{
    std::lock_guard lock(schedulerMutex());
    const std::shared_ptr<Scheduler> &installed = installedScheduler();
    // The reference does not keep an installed scheduler alive; it is valid until setShared
    // replaces it.
    return installed ? *installed : systemScheduler();
}

void Scheduler::setShared(std::shared_ptr<Scheduler> scheduler)
{
    std::shared_ptr<Scheduler> previous;
    {
        std::lock_guard lock(schedulerMutex());
        previous = std::exchange(installedScheduler(), std::move(scheduler));
    }
    // `previous` may be the last reference; it goes outside the lock.
}

void Scheduler::resetShared()
{
    setShared(nullptr);
}

Scheduler::Handle Scheduler::performAfterDelay(double delay, const void *owner,
                                               std::function<void()> work)
{
    return performAfterDelay(delay, owner, QString(), std::move(work));
}

Scheduler::Handle Scheduler::performAfterDelay(double delay, const void *owner, const QString &name,
                                               std::function<void()> work)
{
    auto state = std::make_shared<std::atomic<int>>(Pending);
    quint64 id = 0;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
        // Stored before schedule is called, because a timer firing at once on another thread must
        // find its id.
        m_requests.emplace(id, Request{owner, name, std::move(work), state});
    }
    // NaN fails every comparison, so test for "not positive" rather than "negative".
    schedule(id, delay > 0 ? delay : 0.0);
    return Handle(std::move(state));
}

template <typename Match> void Scheduler::cancelMatching(Match match)
{
    // The work of a cancelled request is destroyed outside the lock: it may own objects whose
    // destructors reach this scheduler.
    std::vector<Request> cancelled;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_requests.begin(); it != m_requests.end();) {
            if (match(it->second)) {
                int expected = Pending;
                // Has no effect if a Handle cancelled first; the request is removed either way.
                // Its timer may still fire, but fire then finds no such id.
                it->second.state->compare_exchange_strong(expected, Cancelled);
                cancelled.push_back(std::move(it->second));
                it = m_requests.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void Scheduler::cancelPreviousPerformRequests(const void *owner)
{
    cancelMatching([owner](const Request &r) { return r.owner == owner; });
}

void Scheduler::cancelPreviousPerformRequests(const void *owner, const QString &name)
{
    cancelMatching([&](const Request &r) { return r.owner == owner && r.name == name; });
}

int Scheduler::pendingCount(const void *owner) const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const auto &[id, request] : m_requests) {
        if (request.state->load() == Pending && (owner == nullptr || request.owner == owner))
            ++count;
    }
    return count;
}

bool Scheduler::fire(quint64 id)
{
    Request request;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_requests.find(id);
        if (it == m_requests.end())
            return false;
        // Moved out and erased under the lock, then run without it: the work may schedule or
        // cancel requests, which locks this same non-recursive mutex.
        request = std::move(it->second);
        m_requests.erase(it);
    }
    int expected = Pending;
    // Fails when a Handle cancelled the request before this point; the work is then destroyed
    // without running.
    if (!request.state->compare_exchange_strong(expected, Ran))
        return false;
    request.work();
    return true;
}
