#pragma once

#include "Clock.h"

// The real clock: a monotonic millisecond counter and a real sleep.
class SteadyClock final : public Clock {
public:
    uint32_t TickCount() override;
    void Sleep(uint32_t milliseconds) override;
};
