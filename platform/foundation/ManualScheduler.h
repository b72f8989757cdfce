#pragma once

#include "ManualClock.h"
#include "Scheduler.h"

#include <memory>
#include <mutex>
#include <set>
#include <utility>

// A scheduler for tests: nothing runs until the test moves time with advance(), which runs every
// request that falls due, in time order (request order for equal times), on the calling thread.
// A request made by running work is honoured in the same advance when it falls due within it.
// With a ManualClock attached, the clock moves in step, so work sees the time it was due at.
// Requests may be made and cancelled from any thread.
class ManualScheduler : public Scheduler
{
public:
    explicit ManualScheduler(std::shared_ptr<ManualClock> clock = nullptr);

    // Seconds moved so far.
    double now() const;
    // Moves time forward by `seconds` (a negative amount counts as zero), running what falls due.
    void advance(double seconds);

protected:
    void schedule(quint64 id, double delay) override;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<ManualClock> m_clock;
    double m_now = 0.0;
    // (due time, id): ids grow with request order, so equal times keep that order.
    std::set<std::pair<double, quint64>> m_due;
};
