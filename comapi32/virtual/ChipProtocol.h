#pragma once

#include <cstdint>

// What the emulated adapter and chip know of the line and the command set.
// Kept apart from the programmer's own constants on purpose: the emulation is
// the yardstick the programmer is tested against.
namespace comvirt::ChipProtocol {

// A character at this rate whose start bit and first four data bits are all
// 0 holds the line low for at least five bit times (520 us), long enough for
// a reset (the chip needs 480 us).
inline constexpr uint32_t ResetBaud = 9600;
inline constexpr uint8_t ResetLowNibbleMask = 0x0F;
// The presence pulse falls in the bit times after the reset's low run; bit 4
// is the first of them.
inline constexpr uint8_t PresenceBitMask = 0x10;

// A character at this rate is one time slot; its bit 0 is the slot's value
// (the line is back high after the start bit only when bit 0 is 1).
inline constexpr uint32_t SlotBaud = 115200;
inline constexpr uint8_t SlotValueMask = 0x01;
// A chip answering 0 holds the line low about 30 us into the slot: past the
// first three data bits of a character at the slot rate.
inline constexpr uint8_t ReadZeroMask = 0xF8;

inline constexpr int BitsPerByte = 8;

// Low pulses that must reach the data line while the chip is unpowered for
// it to come up in one-wire mode despite TR.
inline constexpr int ModeExitPulses = 16;

inline constexpr uint8_t ReadTH = 0xA1;
inline constexpr uint8_t ReadTL = 0xA2;
inline constexpr uint8_t ReadStatus = 0xAC;
inline constexpr uint8_t WriteTH = 0x01;
inline constexpr uint8_t WriteTL = 0x02;
inline constexpr uint8_t WriteStatus = 0x0C;
inline constexpr uint8_t StartConvert = 0xEE;
inline constexpr uint8_t ReadTemperature = 0xAA;

inline constexpr uint8_t StatusPOL = 0x02;
inline constexpr uint8_t StatusTR = 0x04;

inline constexpr int8_t DefaultTemperature = 21;

}  // namespace comvirt::ChipProtocol
