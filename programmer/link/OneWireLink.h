#pragma once

#include <cstdint>

class Clock;
class SerialAdapter;
struct ProgrammerState;

// The two bus primitives, built on the echo of every character sent.
class OneWireLink {
public:
    OneWireLink(SerialAdapter& adapter, Clock& clock, ProgrammerState& state);

    // Reset pulse and presence detection; the result is also kept in
    // ProgrammerState::DevicePresent.
    bool OneWireReset();

    // Eight time slots, least significant bit first; returns the bits sampled
    // on the line, or 0xFF when an echo is missing.
    uint8_t OneWireByte(uint8_t value);

private:
    // Polls for one echo until the tick count passes deadline.
    bool PollEcho(uint32_t deadline, uint8_t& echo);

    SerialAdapter& adapter_;
    Clock& clock_;
    ProgrammerState& state_;
};
