#include "StampReader.h"

#include "CivilCalendar.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kHoursPerDay = 24;
constexpr int kMinutesPerHour = 60;
constexpr int kSecondsPerMinute = 60;

// Zero-based columns of "dd.MM.yyyy HH:mm:ss".
constexpr size_t kDayColumn = 0;
constexpr size_t kMonthColumn = 3;
constexpr size_t kYearColumn = 6;
constexpr size_t kDateSeparator1 = 2;
constexpr size_t kDateSeparator2 = 5;
constexpr size_t kDateTimeSpace = 10;
constexpr size_t kHourColumn = 11;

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
constexpr uint64_t kDigitBytes = 0xFFFF00FFFF00FFFFULL;  // bytes 0, 1, 3, 4, 6, 7
constexpr uint64_t kColonBytes = 0x0000FF0000FF0000ULL;  // bytes 2, 5
constexpr uint64_t kColons = 0x00003A00003A0000ULL;
constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ULL;
constexpr uint64_t kDigitHighNibbles = 0x3030303030303030ULL;
constexpr uint64_t kAboveNine = 0x0606060606060606ULL;  // carries a low nibble above 9 into the high one
constexpr uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0FULL;
constexpr uint64_t kByte = 0xFF;

std::optional<int64_t> ReadTimeOfDay(const char* stamp)
{
    uint64_t word = 0;
    std::memcpy(&word, stamp + kHourColumn, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    const bool digits =
        (word & (kDigitBytes & kHighNibbles)) == (kDigitBytes & kDigitHighNibbles)
        && ((word + (kDigitBytes & kAboveNine)) & (kDigitBytes & kHighNibbles)) == (kDigitBytes & kDigitHighNibbles);
    if (!digits || (word & kColonBytes) != kColons || stamp[kDateTimeSpace] != ' ') {
        return std::nullopt;
    }
    const uint64_t value = word & kDigitBytes & kLowNibbles;
    const auto digit = [value](int byte) { return static_cast<int>((value >> (8 * byte)) & kByte); };
    const int hours = digit(0) * 10 + digit(1);
    const int minutes = digit(3) * 10 + digit(4);
    const int seconds = digit(6) * 10 + digit(7);
    if (hours >= kHoursPerDay || minutes >= kMinutesPerHour || seconds >= kSecondsPerMinute) {
        return std::nullopt;
    }
    return (int64_t{hours} * kMinutesPerHour + minutes) * kSecondsPerMinute + seconds;
}

}  // namespace

std::optional<int64_t> StampReader::Read(const char* stamp)
{
    const std::optional<int64_t> timeOfDay = ReadTimeOfDay(stamp);
    if (!timeOfDay) {
        return std::nullopt;
    }
    if (!haveDate_ || std::memcmp(lastDate_.data(), stamp, kDateLength) != 0) {
        haveDate_ = false;
        const char separator = stamp[kDateSeparator1];
        const int day = TwoDigits(stamp + kDayColumn);
        const int month = TwoDigits(stamp + kMonthColumn);
        const int century = TwoDigits(stamp + kYearColumn);
        const int yearOfCentury = TwoDigits(stamp + kYearColumn + 2);
        if (!IsDateSeparator(separator) || stamp[kDateSeparator2] != separator || day < 0 || month < 0 || century < 0
            || yearOfCentury < 0) {
            return std::nullopt;
        }
        const int year = century * 100 + yearOfCentury;
        const CivilDate date{year, static_cast<unsigned>(month), static_cast<unsigned>(day)};
        if (!civil::IsValidDate(date.year, date.month, date.day)) {
            return std::nullopt;
        }
        std::memcpy(lastDate_.data(), stamp, kDateLength);
        lastDaySeconds_ = civil::DaysFromDate(date) * civil::kSecondsPerDay;
        haveDate_ = true;
    }
    return lastDaySeconds_ + *timeOfDay;
}
