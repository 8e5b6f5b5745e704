#pragma once

#include "CycleTimers.h"

#include <cstdint>
#include <optional>

// Timers on a virtual time line, fired in order by the test.
class VirtualCycleTimers final : public CycleTimers {
public:
    uint64_t now = 0;
    std::optional<uint64_t> nextTick;
    std::optional<uint64_t> pauseEnd;
    uint32_t interval = 0;

    void StartTicking(uint32_t intervalMs) override
    {
        interval = intervalMs;
        nextTick = now + intervalMs;
    }
    void StopTicking() override { nextTick.reset(); }
    void StartPause(uint32_t milliseconds) override { pauseEnd = now + milliseconds; }
    void StopPause() override { pauseEnd.reset(); }
};
