#pragma once

#include <cstdint>

// Line settings and waits of the UART-driven one-wire bus.
namespace LinkTiming {

// One character at 9600 baud is a reset: start bit plus four 0 bits hold the
// line low for about 520 us (the chip needs at least 480 us), and the four 1
// bits leave it free for the chip's presence pulse.
inline constexpr uint32_t ResetBaud = 9600;
inline constexpr uint8_t ResetByte = 0xF0;

// One character at 115200 baud is one time slot of about 87 us (60..120 us).
inline constexpr uint32_t SlotBaud = 115200;
// Only the start bit is low (8.7 us): a write-1 slot, or a read slot in which
// the chip may stretch the low level to answer 0.
inline constexpr uint8_t WriteOneSlotByte = 0xFF;
inline constexpr uint8_t ReadSlotByte = WriteOneSlotByte;
// Nine bit times low (78 us): a write-0 slot.
inline constexpr uint8_t WriteZeroSlotByte = 0x00;

// Deadline for the echo of a reset, and for the eight echoes of a whole byte.
// A character is back within about 1 ms on a direct UART; the margin covers
// USB adapters and a busy machine.
inline constexpr uint32_t EchoTimeoutMs = 50;
// A byte is eight slots, one character each, all within one deadline.
inline constexpr uint32_t SlotsPerByte = 8;
inline constexpr uint8_t FailedReadResult = 0xFF;

// SetModCOM arguments: 8 data bits, no parity, one stop bit, DTR asserted
// (it feeds the adapter). RTS asserted cuts the chip's supply.
inline constexpr uint32_t DataBits = 8;
inline constexpr uint32_t NoParity = 0;
inline constexpr uint32_t OneStopBit = 0;
inline constexpr uint32_t DtrOn = 1;
inline constexpr uint32_t SupplyOn = 0;   // RTS released
inline constexpr uint32_t SupplyOff = 1;  // RTS asserted

// SetCOMTo arguments that make reads return at once with what has arrived.
inline constexpr uint32_t ReadIntervalImmediate = 0xFFFFFFFF;

// Mode recovery: settle time between supply steps, and the programming time
// of one non-volatile write (the chip needs 10 ms at most).
inline constexpr uint32_t RecoveryStepWaitMs = 10;
inline constexpr uint32_t NvWriteWaitMs = 15;

}  // namespace LinkTiming
