/*
 * Writes times as text by splitting local seconds into a date and clock fields, printed with
 * leading zeros. The overloads that take a clock first ask it for the local seconds of the
 * instant. The offset is not looked up: it is the local time minus the instant.
 */
#include "TimeText.h"

#include "CivilCalendar.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int64_t MinutesPerHour = 60;

struct Clock {
    CivilDate date;
    int64_t hour = 0;
    int64_t minute = 0;
    int64_t second = 0;
};

Clock Split(int64_t local)
{
    // Must round down, so that inDay stays within 0 to 86399 before 1970 too: -1 is day -1,
    // 23:59:59.
    const int64_t days = civil::FloorDivide(local, civil::SecondsPerDay);
    const int64_t inDay = local - days * civil::SecondsPerDay;
    return {civil::DateFromDays(days), inDay / civil::SecondsPerHour,
            inDay % civil::SecondsPerHour / civil::SecondsPerMinute, inDay % civil::SecondsPerMinute};
}

}  // namespace

std::string TimeText::Iso(int64_t localSeconds, int64_t instant)
{
    const Clock c = Split(localSeconds);
    const int64_t offset = localSeconds - instant;
    // The sign is printed apart, so the minutes come from the size alone: -12600 gives 210,
    // written "-03:30". Seconds left over in an offset are dropped.
    const int64_t offsetMinutes = std::llabs(offset) / civil::SecondsPerMinute;
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld%c%02lld:%02lld", c.date.year, c.date.month,
                  c.date.day, static_cast<long long>(c.hour), static_cast<long long>(c.minute),
                  static_cast<long long>(c.second), offset < 0 ? '-' : '+',
                  static_cast<long long>(offsetMinutes / MinutesPerHour),
                  static_cast<long long>(offsetMinutes % MinutesPerHour));
    return text;
}

std::string TimeText::Iso(const LocalClock& clock, int64_t instant)
{
    return Iso(clock.LocalSeconds(instant), instant);
}

std::string TimeText::LogStyle(const LocalClock& clock, int64_t instant)
{
    const Clock c = Split(clock.LocalSeconds(instant));
    char text[64];
    std::snprintf(text, sizeof text, "%02u.%02u.%04d %02lld:%02lld:%02lld", c.date.day, c.date.month, c.date.year,
                  static_cast<long long>(c.hour), static_cast<long long>(c.minute), static_cast<long long>(c.second));
    return text;
}
