#pragma once

#include <array>
#include <cstdint>

// Command bytes and register bits of the thermometer chip.
namespace ChipCommands {

inline constexpr uint8_t ReadTH = 0xA1;
inline constexpr uint8_t ReadTL = 0xA2;
inline constexpr uint8_t ReadStatus = 0xAC;
inline constexpr uint8_t WriteTH = 0x01;
inline constexpr uint8_t WriteTL = 0x02;
inline constexpr uint8_t WriteStatus = 0x0C;
inline constexpr uint8_t StartConvert = 0xEE;
inline constexpr uint8_t ReadTemperature = 0xAA;

// Status register. A status write clears every other bit.
inline constexpr uint8_t StatusPOL = 0x02;  // output active high
inline constexpr uint8_t StatusTR = 0x04;   // start in thermostat mode at power-up

// Sent while the chip is unpowered: each 0x55 makes five low pulses at
// 115200 baud (start bit, bits 1, 3, 5, 7) and 0x00 one long one, sixteen in
// all, which makes the chip come up in one-wire mode.
inline constexpr std::array<uint8_t, 4> ModeExitPattern = {0x55, 0x55, 0x55, 0x00};

}  // namespace ChipCommands
