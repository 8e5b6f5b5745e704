#pragma once

#include <cstdint>
#include <span>

class Clock;
class SerialAdapter;
struct ChipState;

// The two bus primitives, built on the echo of every character sent, and the
// raw line work the chip's mode recovery needs besides.
class OneWireLink {
public:
    OneWireLink(SerialAdapter& adapter, Clock& clock, ChipState& state);

    // Reset pulse and presence detection; the result is also kept in
    // ChipState::DevicePresent.
    bool OneWireReset();

    // Eight time slots, least significant bit first; returns the bits sampled
    // on the line, or 0xFF when an echo is missing.
    uint8_t OneWireByte(uint8_t value);

    // The chip's supply through RTS, with the line set to baud.
    void SetSupply(uint32_t baud, bool on);
    // Drops every echo not yet read.
    void Purge();
    // Sends bytes back to back without waiting for their echoes.
    void SendRaw(std::span<const uint8_t> bytes);

private:
    // Polls for one echo until the tick count passes deadline.
    bool PollEcho(uint32_t deadline, uint8_t& echo);

    SerialAdapter& adapter_;
    Clock& clock_;
    ChipState& state_;
};
