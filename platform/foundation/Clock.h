#pragma once

#include <QDateTime>

#include <memory>

// "Now" as the application sees it. Code that stamps, compares or waits on times asks
// Clock::current() rather than the system, so that tests can pin and move time (ManualClock)
// without sleeping. SystemClock is the real one and the default.
//
// Threading: reading a clock is safe from any thread. current() hands out a reference, so replace
// the shared clock (setCurrent, resetCurrent) only while no other thread reads it, as tests do in
// SetUp.
class Clock
{
public:
    virtual ~Clock() = default;

    // Seconds since 1970-01-01 00:00 UTC, with fractions.
    virtual double secondsSinceEpoch() const = 0;
    // The same instant as a UTC date, to the millisecond.
    QDateTime now() const;

    static Clock &current();
    // A null clock restores the system clock.
    static void setCurrent(std::shared_ptr<Clock> clock);
    static void resetCurrent();
};
