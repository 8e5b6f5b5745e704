#pragma once

#include <cstdint>
#include <span>

class Clock;
class SerialAdapter;

// One byte's eight time slots: the bits sampled on the line, and whether every
// slot's echo came back before the deadline. An incomplete exchange carries no
// data, whatever its value says.
struct ByteExchange {
    uint8_t value = 0;
    bool complete = false;
};

// The two bus primitives, built on the echo of every character sent, and the
// raw line work the chip's mode recovery needs besides.
class OneWireLink {
public:
    OneWireLink(SerialAdapter& adapter, Clock& clock);

    // Right after the adapter opened a port: reads return at once with what
    // has arrived, which the echo polling relies on.
    void PortOpened();

    // Reset pulse and presence detection.
    bool OneWireReset();
    // Whether the chip answered the latest reset; false before the first.
    bool ChipPresent() const { return chipPresent_; }

    // Eight time slots, least significant bit first; returns the bits sampled
    // on the line, or 0xFF when an echo is missing.
    uint8_t OneWireByte(uint8_t value) { return ExchangeByte(value).value; }
    // The same, telling a missing echo from a chip that sent 0xFF.
    ByteExchange ExchangeByte(uint8_t value);

    // How long the echo of the latest reset took to come back, in ms; the
    // whole deadline when it did not come.
    uint32_t LastEchoMs() const { return lastEchoMs_; }
    // That echo came too late for the eight of a byte to fit one deadline:
    // an adapter that holds characters back (a USB adapter's latency timer)
    // answers resets but fails every byte.
    bool EchoTooSlowForBytes() const;
    // The deadline of a reset's echo, and of a byte's eight, in ms.
    static uint32_t EchoDeadlineMs();

    // The chip's supply through RTS, with the line set to baud.
    void SetSupply(uint32_t baud, bool on);
    // Drops every echo not yet read.
    void Purge();
    // Sends bytes back to back without waiting for their echoes.
    void SendRaw(std::span<const uint8_t> bytes);

private:
    // Polls for one echo until the tick count passes deadline.
    bool PollEcho(uint32_t deadline, uint8_t& echo);
    // Polls for the echo of a character sent at sentAt, and notes how long it
    // took.
    bool TimedEcho(uint32_t sentAt, uint32_t deadline, uint8_t& echo);

    SerialAdapter& adapter_;
    Clock& clock_;
    bool chipPresent_ = false;
    uint32_t lastEchoMs_ = 0;
};
