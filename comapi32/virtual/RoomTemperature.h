#pragma once

#include <cstdint>

namespace comvirt {

// A room for the demo: a slow drift around a base temperature, and now and
// then a jump of several degrees that lasts less than a minute (a door
// opened, a hand on the chip). A pure function of time, so every reading is
// reproducible.
class RoomTemperature {
public:
    static constexpr double DefaultBase = 21.0;
    static constexpr uint64_t DefaultSeed = 0x7e5a10c0ffee2024ULL;

    explicit RoomTemperature(double baseCelsius = DefaultBase, uint64_t seed = DefaultSeed);

    // Whole degrees at the given tick count, clamped to the chip's range.
    int8_t operator()(uint32_t nowMs) const;

    // The same without rounding, for looking at the curve.
    double Exact(uint32_t nowMs) const;

private:
    double Drift(uint32_t nowMs) const;
    double Jump(uint32_t nowMs) const;

    double base_;
    uint64_t seed_;
};

}  // namespace comvirt
