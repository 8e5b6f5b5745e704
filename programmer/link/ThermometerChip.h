#pragma once

#include <cstdint>

class Clock;
class OneWireLink;
struct ChipState;

// The chip's command sequences, written only in terms of the link: the two bus
// primitives, and the supply line and raw pattern for the mode recovery.
class ThermometerChip {
public:
    ThermometerChip(OneWireLink& link, Clock& clock, ChipState& state);

    // A bus reset; true when the chip answered with its presence pulse.
    bool Reset();

    // Brings TH and TL into the state in user order. False when a reset
    // finds no chip; values read before that failure stay stored.
    bool ReadChipSettings();

    // Power-cycles the chip and, if it still does not answer, sends the
    // mode-exit pattern while it is unpowered. The caller checks the outcome
    // with its own reset.
    void RestoreOneWireMode();

    // Both run right after a successful reset.
    void ProgramThermostat();
    void ReturnToOneWire();

    // Measurement, each right after its own reset: start a conversion, and
    // read the converted temperature (the signed byte as the chip sends it).
    void StartConversion();
    uint8_t ReadTemperature();

    // Status POL value for the current thresholds: set when TH lies above TL
    // as signed temperatures.
    static uint8_t PolarityFor(uint8_t th, uint8_t tl);

private:
    uint8_t ReadRegister(uint8_t command);

    OneWireLink& link_;
    Clock& clock_;
    ChipState& state_;
};
