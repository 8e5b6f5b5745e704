#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace comvirt {

// Non-volatile memory of the emulated thermometer chip.
struct ChipMemory {
    uint8_t th = 25;        // chip TH register
    uint8_t tl = 18;        // chip TL register
    uint8_t status = 0x02;  // POL set, TR clear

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

    // Unpowered, default memory, a fixed 21 C.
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

    // Low pulses a character makes on the data line: the start bit with any
    // 0 bits that follow it, then every further run of 0 bits.
    static int LowPulses(uint8_t character);

private:
    // Where the chip stands in the command sequence since the last reset.
    enum class Phase { Idle, Command, Sending, Receiving };
    // Register a write command stores its data byte in.
    enum class Target { TH, TL, Status };

    uint8_t OnSlot(uint8_t sent, uint32_t nowMs);
    void Dispatch(uint8_t command, uint32_t nowMs);
    void StartSending(uint8_t data);
    void StartReceiving(Target target);
    void Store(uint8_t data);
    uint8_t TemperatureAt(uint32_t nowMs) const;

    ChipMemory memory_;
    Mode mode_ = Mode::Unpowered;
    TemperatureSource source_;

    int pulsesWhileUnpowered_ = 0;
    Phase phase_ = Phase::Idle;
    Target target_ = Target::TH;
    uint8_t shift_ = 0;  // byte being sent or received, LSB first
    int bitsDone_ = 0;
    std::optional<uint8_t> temperature_;  // latched by the last conversion
};

}  // namespace comvirt
