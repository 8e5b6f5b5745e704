#pragma once

#include "ChipCommands.h"

#include <cstdint>

// The chip's three non-volatile registers, in the chip's own order, and what
// the status bits mean.
struct ChipRegisters {
    uint8_t th = 0;
    uint8_t tl = 0;
    uint8_t status = 0;

    // The thermostat output is active high (otherwise low).
    constexpr bool OutputActiveHigh() const { return (status & ChipCommands::StatusPOL) != 0; }
    // The chip comes up as a thermostat at power-up (otherwise on the one-wire bus).
    constexpr bool StartsAsThermostat() const { return (status & ChipCommands::StatusTR) != 0; }

    friend bool operator==(const ChipRegisters&, const ChipRegisters&) = default;
};
