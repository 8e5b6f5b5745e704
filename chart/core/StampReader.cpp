#include "StampReader.h"

#include "CivilCalendar.h"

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
constexpr size_t kMinuteColumn = 14;
constexpr size_t kSecondColumn = 17;
constexpr size_t kTimeSeparator1 = 13;
constexpr size_t kTimeSeparator2 = 16;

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

std::optional<int64_t> ReadTimeOfDay(const char* stamp)
{
    if (stamp[kDateTimeSpace] != ' ' || stamp[kTimeSeparator1] != ':' || stamp[kTimeSeparator2] != ':') {
        return std::nullopt;
    }
    const int hours = TwoDigits(stamp + kHourColumn);
    const int minutes = TwoDigits(stamp + kMinuteColumn);
    const int seconds = TwoDigits(stamp + kSecondColumn);
    if (hours < 0 || hours >= kHoursPerDay || minutes < 0 || minutes >= kMinutesPerHour || seconds < 0
        || seconds >= kSecondsPerMinute) {
        return std::nullopt;
    }
    return (int64_t{hours} * kMinutesPerHour + minutes) * kSecondsPerMinute + seconds;
}

} // namespace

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
        if (!IsDateSeparator(separator) || stamp[kDateSeparator2] != separator || day < 0 || month < 0
            || century < 0 || yearOfCentury < 0) {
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
