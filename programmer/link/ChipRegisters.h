#pragma once

#include <cstdint>

// The chip's three non-volatile registers, in the chip's own order.
struct ChipRegisters {
    uint8_t th = 0;
    uint8_t tl = 0;
    uint8_t status = 0;

    friend bool operator==(const ChipRegisters&, const ChipRegisters&) = default;
};
