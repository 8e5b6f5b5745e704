#pragma once

#include <cstdint>

// Dates of the proleptic Gregorian calendar as days from 01.01.1970, and
// times of a local clock as seconds from that day's midnight, with no time
// zone: the log's stamps and the axis labels are both read on that scale.
struct CivilDate {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;
};

namespace civil {

constexpr int64_t SecondsPerMinute = 60;
constexpr int64_t SecondsPerHour = 60 * SecondsPerMinute;
constexpr int64_t SecondsPerDay = 24 * SecondsPerHour;
constexpr unsigned MonthsPerYear = 12;

bool IsValidDate(int year, unsigned month, unsigned day);
int64_t DaysFromDate(const CivilDate& date);
CivilDate DateFromDays(int64_t days);
// 0 for Monday .. 6 for Sunday.
unsigned WeekdayFromDays(int64_t days);

// Floor division, for times before 1970 as well.
constexpr int64_t FloorDivide(int64_t value, int64_t divisor)
{
    return value / divisor - (value % divisor != 0 && (value < 0) != (divisor < 0) ? 1 : 0);
}

}  // namespace civil
