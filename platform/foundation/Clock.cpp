/*
 * Holds the clock the application shares and falls back to a system clock while none is installed.
 * The installed pointer is read and replaced under one mutex, which does not cover use of the
 * returned reference.
 */
#include "Clock.h"

#include "SystemClock.h"

#include <cmath>
#include <mutex>

namespace {

std::mutex &currentMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

// Never freed: other threads may still ask for the time while statics are torn down at exit.
std::shared_ptr<Clock> &installedClock()
{
    static auto *clock = new std::shared_ptr<Clock>;
    return *clock;
}

Clock &systemClock()
{
    static auto *clock = new SystemClock;
    return *clock;
}

} // namespace

QDateTime Clock::now() const
{
    // Rounds to the nearest millisecond: 12.3456 s gives 12346, where a plain cast would give
    // 12345.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(secondsSinceEpoch() * 1000.0)),
                                          Qt::UTC);
}

Clock &Clock::current()
{
    std::lock_guard lock(currentMutex());
    const std::shared_ptr<Clock> &installed = installedClock();
    return installed ? *installed : systemClock();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock)
{
    std::lock_guard lock(currentMutex());
    installedClock() = std::move(clock);
}

void Clock::resetCurrent()
{
    setCurrent(nullptr);
}
