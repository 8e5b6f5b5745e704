#pragma once

#include <cstdint>

class Clock;
class OneWireLink;
class SerialAdapter;
struct ProgrammerState;

// The chip's command sequences, written only in terms of the two bus
// primitives; only the mode recovery drives the port directly as well.
class ThermometerChip {
public:
    ThermometerChip(OneWireLink& link, SerialAdapter& adapter, Clock& clock, ProgrammerState& state);

    // Brings TH and TL into ProgrammerState in user order. False when a reset
    // finds no chip; values read before that failure stay stored.
    bool ReadChipSettings();

    // Power-cycles the chip and, if it still does not answer, sends the
    // mode-exit pattern while it is unpowered. The caller checks the outcome
    // with its own reset.
    void RestoreOneWireMode();

    // Both run right after a successful reset.
    void ProgramThermostat();
    void ReturnToOneWire();

    // Status POL value for the current thresholds: set when TH lies above TL
    // as signed temperatures.
    static uint8_t PolarityFor(uint8_t th, uint8_t tl);

private:
    uint8_t ReadRegister(uint8_t command);
    void SetSupply(uint32_t baud, uint32_t rts);

    OneWireLink& link_;
    SerialAdapter& adapter_;
    Clock& clock_;
    ProgrammerState& state_;
};
