#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The temperature log's line, as the logging program writes it and every
// reader takes it apart:
//
//   "14.03.2005 12:30:05 23" CR LF
//
// The stamp in characters 1-19 ("dd.MM.yyyy HH:mm:ss", the local clock, no
// time zone), a space, the temperature in whole degrees from character 21.
// Readers go by character position and read a line only in its first
// characters; they take CR LF, CR or LF as a line end.
namespace LogLayout {

// In UTF-8; the log lives in the working directory unless told otherwise.
constexpr std::string_view FileName = "История.txt";
constexpr std::string_view LineEnd = "\r\n";

// The stamp's formats, as date and time formatters spell them.
constexpr std::string_view DateFormat = "dd.MM.yyyy";
constexpr std::string_view TimeFormat = "HH:mm:ss";

// Zero-based columns and widths.
constexpr size_t DateColumn = 0;
constexpr size_t DateLength = 10;
constexpr size_t TimeColumn = 11;
constexpr size_t TimeLength = 8;
constexpr size_t StampLength = 19;
constexpr size_t MinuteDigitColumn = 15;  // the last digit of the minutes
constexpr size_t TemperatureColumn = 20;
constexpr size_t TemperatureWidth = 3;  // the characters read of the field
// No temperature those characters spell is wider (they read -99 to 999).
constexpr int LargestTemperature = 999;
// Whether a value could have come from a line: what a kept state holds is
// refused otherwise.
constexpr bool IsTemperature(int64_t value)
{
    return value >= -LargestTemperature && value <= LargestTemperature;
}
// The characters a line is read for; the rest only counts towards its length.
constexpr size_t HeadLength = TemperatureColumn + TemperatureWidth;

// A reading whose minutes end in this digit can open a ten-minute window.
constexpr char TenMinuteDigit = '0';

}  // namespace LogLayout
