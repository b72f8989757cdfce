#pragma once

#include "Clock.h"

// The wall clock of the machine, to the microsecond. Safe from any thread.
class SystemClock : public Clock
{
public:
    double secondsSinceEpoch() const override;
};
