#pragma once

#include "SteadyClock.h"

#include <thread>

// The real clock, except that every reading of the tick count first offers
// the processor to other threads. The link polls without pause; here the
// emulated chip answering it is a thread of the same machine, which a busy
// poll must not starve on a loaded machine the way it could never starve a
// real chip.
class YieldingClock final : public Clock {
public:
    uint32_t TickCount() override
    {
        std::this_thread::yield();
        return clock_.TickCount();
    }
    void Sleep(uint32_t milliseconds) override { clock_.Sleep(milliseconds); }

private:
    SteadyClock clock_;
};
