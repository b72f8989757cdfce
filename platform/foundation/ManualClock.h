#pragma once

#include "Clock.h"

#include <atomic>

// A clock that stands still until a test sets or advances it. It starts at a fixed instant
// (2011-03-13 07:06:40 UTC) so that runs are repeatable. Safe from any thread.
class ManualClock : public Clock
{
public:
    static constexpr double defaultStart = 1300000000.0;

    explicit ManualClock(double secondsSinceEpoch = defaultStart);
    explicit ManualClock(const QDateTime &start);

    double secondsSinceEpoch() const override;
    void setSecondsSinceEpoch(double seconds);
    // An invalid date is ignored.
    void setNow(const QDateTime &now);
    // Moves the time forward (or back, for a negative amount).
    void advance(double seconds);

private:
    std::atomic<double> m_seconds;
};
