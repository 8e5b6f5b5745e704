#pragma once

#include "LinkTiming.h"

// How long the same work takes on a real wire: the floor no software can go
// below, printed beside the measured cost.
namespace WireTime {

// Start bit, eight data bits, stop bit.
inline constexpr double BitsPerCharacter = 10;
inline constexpr double MicrosPerSecond = 1e6;
inline constexpr int SlotsPerByte = 8;
inline constexpr int ResetsPerSettingsRead = 3;
inline constexpr int BytesPerSettingsRead = 6;

inline constexpr double ResetUs = BitsPerCharacter * MicrosPerSecond / LinkTiming::ResetBaud;  // 1041.7
inline constexpr double SlotUs = BitsPerCharacter * MicrosPerSecond / LinkTiming::SlotBaud;    // 86.8
inline constexpr double ByteUs = SlotsPerByte * SlotUs;                                        // 694.4
inline constexpr double SettingsReadUs = ResetsPerSettingsRead * ResetUs + BytesPerSettingsRead * ByteUs;

}  // namespace WireTime
