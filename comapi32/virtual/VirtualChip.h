#pragma once

#include <cstdint>
#include <functional>

namespace comvirt {

// Non-volatile memory of the emulated thermometer chip.
struct ChipMemory {
    uint8_t th = 25;       // chip TH register
    uint8_t tl = 18;       // chip TL register
    uint8_t status = 0x02; // POL set, TR clear

    friend bool operator==(const ChipMemory&, const ChipMemory&) = default;
};

// Emulates the chip at the level of UART characters on the adapter: every
// character sent comes back as the echo of what the data line did.
class VirtualChip {
public:
    enum class Mode { Unpowered, OneWire, Thermostat };

    // Temperature source: whole degrees as the chip's signed byte, given the
    // tick count in milliseconds at the moment of a conversion.
    using TemperatureSource = std::function<int8_t(uint32_t nowMs)>;

    VirtualChip();

    ChipMemory& Memory() { return memory_; }
    const ChipMemory& Memory() const { return memory_; }
    Mode CurrentMode() const { return mode_; }
    void SetTemperatureSource(TemperatureSource source);
    void SetFixedTemperature(int8_t celsius);

    // Supply switched by RTS (asserted = off). Power-up enters thermostat
    // mode when TR is set, unless sixteen or more low pulses reached the data
    // line while the chip was unpowered.
    void SetSupply(bool powered);

    // One character on the line at the given baud rate; returns its echo.
    uint8_t OnCharacter(uint32_t baud, uint8_t sent, uint32_t nowMs);

private:
    // ... implementation state (helper-defined)
    ChipMemory memory_;
    Mode mode_ = Mode::Unpowered;
    TemperatureSource source_;
};

}  // namespace comvirt
