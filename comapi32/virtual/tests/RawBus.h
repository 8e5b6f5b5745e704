#pragma once

#include "ChipProtocol.h"
#include "VirtualComPort.h"

#include <cstdint>
#include <optional>

// Drives an emulated port one character at a time, the way the adapter's
// user does: a reset character, then one character per slot, and reads each
// echo straight back. No knowledge of the programmer's link code.
class RawBus {
public:
    explicit RawBus(comvirt::VirtualComPort& port) : port_(port) {}

    static constexpr uint32_t DataBits = 8;
    static constexpr uint32_t NoParity = 0;
    static constexpr uint32_t OneStopBit = 0;
    static constexpr uint32_t DtrOn = 1;
    static constexpr uint32_t RtsReleased = 0;  // chip powered

    static constexpr uint8_t ResetCharacter = 0xF0;
    static constexpr uint8_t OneSlot = 0xFF;
    static constexpr uint8_t ZeroSlot = 0x00;

    // Sends one character at the given rate with the chip powered; the echo
    // if one is readable right after.
    std::optional<uint8_t> Exchange(uint32_t baud, uint8_t character)
    {
        port_.SetModCOM(baud, DataBits, NoParity, OneStopBit, DtrOn, RtsReleased);
        port_.PurgeCOM();
        port_.TxByteCOM(character);
        return Read();
    }

    std::optional<uint8_t> Read()
    {
        uint8_t echo = 0;
        uint32_t received = 0;
        port_.RxDataCOM(&echo, 1, &received);
        return received == 1 ? std::optional<uint8_t>(echo) : std::nullopt;
    }

    std::optional<uint8_t> Reset() { return Exchange(comvirt::ChipProtocol::ResetBaud, ResetCharacter); }
    bool Presence() { return Reset().value_or(ResetCharacter) != ResetCharacter; }

    std::optional<uint8_t> Slot(uint8_t character) { return Exchange(comvirt::ChipProtocol::SlotBaud, character); }

    // Eight slots, LSB first; the bits seen on the line (0xFF if an echo is
    // missing).
    uint8_t Byte(uint8_t value)
    {
        uint8_t seen = 0;
        for (int bit = 0; bit < comvirt::ChipProtocol::BitsPerByte; ++bit) {
            const std::optional<uint8_t> echo = Slot(((value >> bit) & 1) ? OneSlot : ZeroSlot);
            if (!echo)
                return 0xFF;
            seen = static_cast<uint8_t>(seen | ((*echo & 1) << bit));
        }
        return seen;
    }

    // Reset, command, then one data byte written or read.
    bool Write(uint8_t command, uint8_t data)
    {
        if (!Presence())
            return false;
        Byte(command);
        Byte(data);
        return true;
    }
    std::optional<uint8_t> Read(uint8_t command)
    {
        if (!Presence())
            return std::nullopt;
        Byte(command);
        return Byte(OneSlot);
    }

private:
    comvirt::VirtualComPort& port_;
};
