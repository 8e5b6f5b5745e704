#include "StampReader.h"

#include "CivilCalendar.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr int HoursPerDay = 24;
constexpr int MinutesPerHour = 60;
constexpr int SecondsPerMinute = 60;

// Zero-based columns of "dd.MM.yyyy HH:mm:ss".
constexpr size_t DayColumn = 0;
constexpr size_t MonthColumn = 3;
constexpr size_t YearColumn = 6;
constexpr size_t DateSeparator1 = 2;
constexpr size_t DateSeparator2 = 5;
constexpr size_t DateTimeSpace = 10;
constexpr size_t HourColumn = 11;

// Two decimal digits, or -1.
int TwoDigits(const char* text)
{
    const auto tens = static_cast<unsigned>(text[0] - '0');
    const auto units = static_cast<unsigned>(text[1] - '0');
    return tens < 10 && units < 10 ? static_cast<int>(tens * 10 + units) : -1;
}

// The short date formats the logging program may write in ten characters:
// day, month and year with dots, slashes or dashes between them.
bool IsDateSeparator(char c)
{
    return c == '.' || c == '/' || c == '-';
}

// "HH:mm:ss" read as one 8-byte word: the digits checked and taken all at
// once, which keeps the cost of a line's time to a few instructions.
constexpr uint64_t DigitBytes = 0xFFFF00FFFF00FFFFULL;  // bytes 0, 1, 3, 4, 6, 7
constexpr uint64_t ColonBytes = 0x0000FF0000FF0000ULL;  // bytes 2, 5
constexpr uint64_t Colons = 0x00003A00003A0000ULL;
constexpr uint64_t HighNibbles = 0xF0F0F0F0F0F0F0F0ULL;
constexpr uint64_t DigitHighNibbles = 0x3030303030303030ULL;
constexpr uint64_t AboveNine = 0x0606060606060606ULL;  // carries a low nibble above 9 into the high one
constexpr uint64_t LowNibbles = 0x0F0F0F0F0F0F0F0FULL;
constexpr uint64_t Byte = 0xFF;

std::optional<int64_t> ReadTimeOfDay(const char* stamp)
{
    uint64_t word = 0;
    std::memcpy(&word, stamp + HourColumn, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    const bool digits =
        (word & (DigitBytes & HighNibbles)) == (DigitBytes & DigitHighNibbles)
        && ((word + (DigitBytes & AboveNine)) & (DigitBytes & HighNibbles)) == (DigitBytes & DigitHighNibbles);
    if (!digits || (word & ColonBytes) != Colons || stamp[DateTimeSpace] != ' ') {
        return std::nullopt;
    }
    const uint64_t value = word & DigitBytes & LowNibbles;
    const auto digit = [value](int byte) { return static_cast<int>((value >> (8 * byte)) & Byte); };
    const int hours = digit(0) * 10 + digit(1);
    const int minutes = digit(3) * 10 + digit(4);
    const int seconds = digit(6) * 10 + digit(7);
    if (hours >= HoursPerDay || minutes >= MinutesPerHour || seconds >= SecondsPerMinute) {
        return std::nullopt;
    }
    return (int64_t{hours} * MinutesPerHour + minutes) * SecondsPerMinute + seconds;
}

}  // namespace

std::optional<int64_t> StampReader::Read(const char* stamp)
{
    const std::optional<int64_t> timeOfDay = ReadTimeOfDay(stamp);
    if (!timeOfDay) {
        return std::nullopt;
    }
    if (!haveDate_ || std::memcmp(lastDate_.data(), stamp, DateLength) != 0) {
        haveDate_ = false;
        const char separator = stamp[DateSeparator1];
        const int day = TwoDigits(stamp + DayColumn);
        const int month = TwoDigits(stamp + MonthColumn);
        const int century = TwoDigits(stamp + YearColumn);
        const int yearOfCentury = TwoDigits(stamp + YearColumn + 2);
        if (!IsDateSeparator(separator) || stamp[DateSeparator2] != separator || day < 0 || month < 0 || century < 0
            || yearOfCentury < 0) {
            return std::nullopt;
        }
        const int year = century * 100 + yearOfCentury;
        const CivilDate date{year, static_cast<unsigned>(month), static_cast<unsigned>(day)};
        if (!civil::IsValidDate(date.year, date.month, date.day)) {
            return std::nullopt;
        }
        std::memcpy(lastDate_.data(), stamp, DateLength);
        lastDaySeconds_ = civil::DaysFromDate(date) * civil::SecondsPerDay;
        haveDate_ = true;
    }
    return lastDaySeconds_ + *timeOfDay;
}
