/*
 * Runs delayed requests in due order as advance() moves a virtual time. The mutex guards that time
 * and the pending set, and is released before the clock moves or work is fired, so running work
 * can schedule more.
 */
#include "ManualScheduler.h"

ManualScheduler::ManualScheduler(std::shared_ptr<ManualClock> clock) : m_clock(std::move(clock))
{}

double ManualScheduler::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

void ManualScheduler::advance(double seconds)
{
    double target = 0.0;
    {
        std::lock_guard lock(m_mutex);
        target = m_now + (seconds > 0 ? seconds : 0.0);
    }
    for (;;) {
        quint64 id = 0;
        double moved = 0.0;
        {
            std::lock_guard lock(m_mutex);
            if (m_due.empty() || m_due.begin()->first > target)
                break;
            const auto [at, nextId] = *m_due.begin();
            m_due.erase(m_due.begin());
            id = nextId;
            // A request due at or before the current time still fires, but never moves time back.
            if (at > m_now) {
                moved = at - m_now;
                m_now = at;
            }
        }
        if (m_clock && moved > 0)
            m_clock->advance(moved);
        // Cancelled requests are skipped here and cost nothing.
        fire(id);
    }
    // Covers the stretch after the last request: advancing 5 from 10 with one due at 12 moves 2 in
    // the loop and 3 here.
    double moved = 0.0;
    {
        std::lock_guard lock(m_mutex);
        if (target > m_now) {
            moved = target - m_now;
            m_now = target;
        }
    }
    if (m_clock && moved > 0)
        m_clock->advance(moved);
}

void ManualScheduler::schedule(quint64 id, double delay)
{
    std::lock_guard lock(m_mutex);
    m_due.emplace(m_now + delay, id);
}
