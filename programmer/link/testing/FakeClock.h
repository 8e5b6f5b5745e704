#pragma once

#include "Clock.h"

#include <cstdint>
#include <functional>
#include <vector>

// A clock for tests: every reading of the tick count moves time on by
// stepPerRead ms, so busy polls against a deadline end; Sleep moves it on by
// the requested time, records it, and calls whileSleeping (what the world
// does meanwhile), if set.
class FakeClock final : public Clock {
public:
    explicit FakeClock(uint32_t start = 1000, uint32_t stepPerRead = 1) : now_(start), stepPerRead_(stepPerRead) {}

    uint32_t TickCount() override
    {
        const uint32_t t = now_;
        now_ += stepPerRead_;
        return t;
    }
    void Sleep(uint32_t milliseconds) override
    {
        sleeps_.push_back(milliseconds);
        now_ += milliseconds;
        if (whileSleeping)
            whileSleeping();
    }

    // Reads the time without moving it, for emulators that share the clock.
    uint32_t Now() const { return now_; }
    void Advance(uint32_t milliseconds) { now_ += milliseconds; }
    void SetStepPerRead(uint32_t step) { stepPerRead_ = step; }
    const std::vector<uint32_t>& Sleeps() const { return sleeps_; }

    std::function<void()> whileSleeping;

private:
    uint32_t now_;
    uint32_t stepPerRead_;
    std::vector<uint32_t> sleeps_;
};
