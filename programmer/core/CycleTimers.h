#pragma once

#include <cstdint>

// The two timers the measurement runs on: the repeating tick timer and the
// single-shot pause after a reading. The window provides them; tests drive
// virtual ones.
class CycleTimers {
public:
    virtual ~CycleTimers() = default;

    virtual void StartTicking(uint32_t intervalMs) = 0;
    virtual void StopTicking() = 0;
    virtual void StartPause(uint32_t milliseconds) = 0;
    virtual void StopPause() = 0;
};
