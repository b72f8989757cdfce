/*
 * Keeps a settable time as one atomic number of seconds, so readers need no lock.
 */
#include "ManualClock.h"

ManualClock::ManualClock(double secondsSinceEpoch) : m_seconds(secondsSinceEpoch)
{}

// Starting from the default leaves a usable time when setNow ignores an invalid start.
ManualClock::ManualClock(const QDateTime &start) : m_seconds(defaultStart)
{
    setNow(start);
}

double ManualClock::secondsSinceEpoch() const
{
    return m_seconds.load();
}

void ManualClock::setSecondsSinceEpoch(double seconds)
{
    m_seconds.store(seconds);
}

void ManualClock::setNow(const QDateTime &now)
{
    Q_ASSERT_X(now.isValid(), "ManualClock::setNow", "needs a valid date");
    if (!now.isValid())
        return;
    // Dividing as a double keeps the milliseconds: 1500 ms becomes 1.5.
    m_seconds.store(double(now.toMSecsSinceEpoch()) / 1000.0);
}

void ManualClock::advance(double seconds)
{
    m_seconds.fetch_add(seconds);
}
