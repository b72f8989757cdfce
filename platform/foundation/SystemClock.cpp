/*
 * Counts whole microseconds since the epoch and returns them as fractional seconds.
 */
#include "SystemClock.h"

#include <chrono>

double SystemClock::secondsSinceEpoch() const
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return double(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count()) / 1e6;
}
