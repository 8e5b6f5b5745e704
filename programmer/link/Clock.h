#pragma once

#include <cstdint>

// Millisecond tick count and blocking wait, injected so that tests can run
// the echo deadlines and the fixed waits without waiting.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds from an arbitrary origin; wraps like a 32-bit counter.
    virtual uint32_t TickCount() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};
