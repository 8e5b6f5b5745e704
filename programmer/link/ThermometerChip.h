#pragma once

#include "ChipRegisters.h"

#include <cstdint>
#include <optional>

class Clock;
class OneWireLink;
struct ChipState;

// The chip's command sequences, written only in terms of the link: the two bus
// primitives, and the supply line and raw pattern for the mode recovery. A
// read whose echo did not come back in time carries no value: it fails the
// sequence as a reset without presence does.
class ThermometerChip {
public:
    ThermometerChip(OneWireLink& link, Clock& clock, ChipState& state);

    // A bus reset; true when the chip answered with its presence pulse.
    bool Reset();

    // Brings TH and TL into the state in user order. False when a reset finds
    // no chip or a read times out; values read before that failure stay
    // stored. On success LastRegisters() holds what was read.
    bool ReadChipSettings();
    const ChipRegisters& LastRegisters() const { return lastRegisters_; }

    // Right after a reset: the status register, or nothing when it timed out.
    std::optional<uint8_t> ReadStatus();

    // Power-cycles the chip and, if it still does not answer, sends the
    // mode-exit pattern while it is unpowered. The caller checks the outcome
    // with its own reset.
    void RestoreOneWireMode();

    // Both run right after a successful reset; each returns what it wrote.
    // Thresholds, polarity and thermostat start-up, from TH and TL.
    ChipRegisters ProgramThermostat();
    // One-wire start-up with the polarity TH and TL give, or with the given
    // one (POL's bit or 0). Only the status is written.
    uint8_t ReturnToOneWire();
    uint8_t ReturnToOneWire(uint8_t polarity);

    // Measurement, each right after its own reset: start a conversion (false
    // when its echoes timed out), and read the converted temperature (the
    // signed byte as the chip sends it; nothing when it timed out).
    bool StartConversion();
    std::optional<uint8_t> ReadTemperature();

    // Status POL value for the current thresholds: set when TH lies above TL
    // as signed temperatures.
    static uint8_t PolarityFor(uint8_t th, uint8_t tl);

private:
    std::optional<uint8_t> ReadRegister(uint8_t command);
    void WriteRegister(uint8_t command, uint8_t value);

    OneWireLink& link_;
    Clock& clock_;
    ChipState& state_;
    ChipRegisters lastRegisters_;
};
