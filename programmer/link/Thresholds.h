#pragma once

#include <cstdint>

// The two thermostat thresholds in user order: where the output goes high and
// where it goes low, whatever the chip's polarity makes of them in its
// registers.
struct Thresholds {
    uint8_t th = 0;
    uint8_t tl = 0;

    friend bool operator==(const Thresholds&, const Thresholds&) = default;
};
