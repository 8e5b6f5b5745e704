#pragma once

#include "ChipRegisters.h"

#include <cstdint>
#include <string>

// What read, program and one-wire print: the thresholds in user order (as the
// window's fields show them, in degrees and as bytes), the polarity and the
// start-up mode as the link reads them from the status register.
class ChipReport {
public:
    // th and tl in user order, registers as read from the chip.
    ChipReport(int port, uint8_t th, uint8_t tl, const ChipRegisters& registers);

    // Lines for a person, each ended by a newline.
    std::string Text() const;
    // One JSON object and a newline.
    std::string Json() const;

private:
    int port_;
    uint8_t th_;
    uint8_t tl_;
    ChipRegisters registers_;
};
