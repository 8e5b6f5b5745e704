#pragma once

#include "ChipRegisters.h"
#include "Thresholds.h"

#include <cstdint>
#include <optional>

class Clock;
class OneWireLink;

// The chip's command sequences, written only in terms of the link: the two bus
// primitives, and the supply line and raw pattern for the mode recovery. A
// read whose echo did not come back in time carries no value: it fails the
// sequence as a reset without presence does.
class ThermometerChip {
public:
    // What ReadChipSettings gives back: the thresholds in user order, and
    // whether all three registers came.
    struct SettingsRead {
        Thresholds thresholds;
        bool complete = false;
    };

    ThermometerChip(OneWireLink& link, Clock& clock);

    // A bus reset; true when the chip answered with its presence pulse.
    bool Reset();
    // Whether the chip answered the latest reset, this object's or not.
    bool Present() const;

    // Reads TH, TL and the status, and gives the thresholds in user order.
    // When a reset finds no chip or a read times out, the result is
    // incomplete: each threshold read before the failure replaces its value
    // in shown (in register order, as nothing could be exchanged), the rest
    // of shown is given back as it was. When complete, LastRegisters() holds
    // what was read.
    SettingsRead ReadChipSettings(Thresholds shown);
    const ChipRegisters& LastRegisters() const { return lastRegisters_; }

    // Right after a reset: the status register, or nothing when it timed out.
    std::optional<uint8_t> ReadStatus();

    // Power-cycles the chip and, if it still does not answer, sends the
    // mode-exit pattern while it is unpowered. The caller checks the outcome
    // with its own reset.
    void RestoreOneWireMode();

    // Both run right after a successful reset; each returns what it wrote.
    // Thresholds, polarity and thermostat start-up. With active-low output
    // the chip's TH register holds the goes-low point, so the registers
    // written are the thresholds exchanged.
    ChipRegisters ProgramThermostat(Thresholds thresholds);
    // One-wire start-up with the polarity the thresholds give, or with the
    // given one (POL's bit or 0). Only the status is written.
    uint8_t ReturnToOneWire(Thresholds thresholds);
    uint8_t ReturnToOneWire(uint8_t polarity);

    // The read-back check of a write: the chip holds what was written, the
    // thresholds only when they were written, and of the status the two bits
    // the commands set (POL and TR); the chip's other bits are its own.
    static bool Kept(const ChipRegisters& held, const ChipRegisters& written, bool thresholdsWritten);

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
    ChipRegisters lastRegisters_;
};
