/*
 * Converts dates to day numbers and back in integer arithmetic, both ways through the era, the
 * year in it and the day of a year that starts in March. The conversions do not check their input;
 * IsValidDate is the separate test for that.
 */
#include "CivilCalendar.h"

#include <array>

namespace civil {

namespace {

// Counted in eras of 400 years that begin on 1 March, so that the leap day
// comes last in its year.
constexpr int64_t DaysPerEra = 146097;
constexpr int64_t YearsPerEra = 400;
constexpr int64_t DaysFromEraStartToEpoch = 719468;  // 01.03.0000 to 01.01.1970
constexpr unsigned March = 3;
constexpr unsigned MonthsFromMarchToJanuary = 10;

}  // namespace

bool IsValidDate(int year, unsigned month, unsigned day)
{
    static constexpr std::array<unsigned, MonthsPerYear> DaysInMonth = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > MonthsPerYear || day < 1) {
        return false;
    }
    // 2000 is a leap year, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= DaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0);
}

int64_t DaysFromDate(const CivilDate& date)
{
    const int64_t y = int64_t{date.year} - (date.month < March ? 1 : 0);
    const int64_t era = FloorDivide(y, YearsPerEra);
    const auto yearOfEra = static_cast<unsigned>(y - era * YearsPerEra);
    const unsigned monthFromMarch = date.month >= March ? date.month - March : date.month + 9;
    // Five months from March have 153 days, and the division spreads them as 31, 30, 31, 30, 31.
    // January is month 10: (1530 + 2) / 5 = 306 days after 1 March.
    const unsigned dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * DaysPerEra + dayOfEra - DaysFromEraStartToEpoch;
}

CivilDate DateFromDays(int64_t days)
{
    const int64_t shifted = days + DaysFromEraStartToEpoch;
    const int64_t era = FloorDivide(shifted, DaysPerEra);
    const auto dayOfEra = static_cast<unsigned>(shifted - era * DaysPerEra);
    // Takes out the leap days before dividing: day 1460 is the 29 February that ends year 3, and
    // 1459 / 365 gives 3 where 1460 / 365 would give 4.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const unsigned month = monthFromMarch < MonthsFromMarchToJanuary ? monthFromMarch + March : monthFromMarch - 9;
    const int64_t year = int64_t{yearOfEra} + era * YearsPerEra + (month < March ? 1 : 0);
    return {static_cast<int>(year), month, day};
}

unsigned WeekdayFromDays(int64_t days)
{
    constexpr int64_t Thursday = 3;  // 01.01.1970
    constexpr int64_t DaysPerWeek = 7;
    // The floor keeps earlier days in range: day -4 gives -1 + 7 = 6, a Sunday.
    return static_cast<unsigned>(days + Thursday - FloorDivide(days + Thursday, DaysPerWeek) * DaysPerWeek);
}

}  // namespace civil
