/*
 * Checks a stamp reader against a table of good and bad stamps, then with one reader kept across
 * several stamps, since the day it worked out for one date can carry over to the next call.
 * Expected values are seconds from 01.01.1970 with no time zone applied, and nullopt marks a
 * refused stamp. The calendar functions are checked on their own, by a walk over four centuries
 * and by known weekdays.
 */
#include "CivilCalendar.h"
#include "StampReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr int64_t Day = 24 * 60 * 60;

struct StampCase {
    // Ends up in the test's name, so it must be unique in the table and free of spaces and
    // punctuation.
    const char* name;
    const char* stamp;
    std::optional<int64_t> seconds;
};

// 14.03.2005 is day 12856 after 01.01.1970.
constexpr int64_t k14March2005 = 12856 * Day;

// The leap days can be checked against 14.03.2005: 29.02.2004 is 379 days earlier, 12856 - 379 =
// 12477, and 29.02.2000 another 1461 earlier, 11016. A result of -1 is a real time, one second
// before 1970, not a failure.
const StampCase StampCases[] = {
    {"Midnight", "14.03.2005 00:00:00", k14March2005},
    {"AfternoonTime", "14.03.2005 12:30:05", k14March2005 + 12 * 3600 + 30 * 60 + 5},
    {"LastSecondOfDay", "14.03.2005 23:59:59", k14March2005 + Day - 1},
    {"Epoch", "01.01.1970 00:00:00", 0},
    {"BeforeEpoch", "31.12.1969 23:59:59", -1},
    {"LeapDay", "29.02.2004 00:00:00", 12477 * Day},
    {"LeapDayOf2000", "29.02.2000 00:00:00", 11016 * Day},
    {"SlashesInDate", "14/03/2005 00:00:00", k14March2005},
    {"DashesInDate", "14-03-2005 00:00:00", k14March2005},
    {"NoLeapDayIn2005", "29.02.2005 00:00:00", std::nullopt},
    {"NoLeapDayIn1900", "29.02.1900 00:00:00", std::nullopt},
    {"MonthThirteen", "14.13.2005 00:00:00", std::nullopt},
    {"DayZero", "00.03.2005 00:00:00", std::nullopt},
    {"YearZero", "14.03.0000 00:00:00", std::nullopt},
    {"Hour24", "14.03.2005 24:00:00", std::nullopt},
    {"Minute60", "14.03.2005 12:60:00", std::nullopt},
    {"Second60", "14.03.2005 12:00:60", std::nullopt},
    {"MixedSeparators", "14.03/2005 00:00:00", std::nullopt},
    {"LetterInDay", "1x.03.2005 00:00:00", std::nullopt},
    {"NoSpaceBeforeTime", "14.03.2005T00:00:00", std::nullopt},
    {"DotsInTime", "14.03.2005 12.30.05", std::nullopt},
    {"SignInSeconds", "14.03.2005 12:30:-5", std::nullopt},
};

class StampReaderTest : public testing::TestWithParam<StampCase> {};

TEST_P(StampReaderTest, ReadsLocalSeconds)
{
    // A new reader for each case, so no date kept from another can affect it.
    StampReader reader;
    EXPECT_EQ(reader.Read(GetParam().stamp), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Stamps, StampReaderTest, testing::ValuesIn(StampCases),
                         [](const testing::TestParamInfo<StampCase>& info) { return std::string(info.param.name); });

// The date is read once per change of its characters: a bad date after a
// good one must not reuse the good one's day, and the same day read again
// after a bad one must be read afresh.
TEST(StampReaderSequence, DateCacheFollowsTheCharacters)
{
    StampReader reader;
    EXPECT_EQ(reader.Read("14.03.2005 00:00:01"), k14March2005 + 1);
    EXPECT_EQ(reader.Read("14.03.2005 00:00:02"), k14March2005 + 2);
    EXPECT_EQ(reader.Read("15.03.2005 00:00:02"), k14March2005 + Day + 2);
    // Here only the hour is bad, and the date is the one just read. The next stamp has a bad date
    // instead.
    EXPECT_EQ(reader.Read("15.03.2005 25:00:02"), std::nullopt);
    EXPECT_EQ(reader.Read("32.03.2005 00:00:02"), std::nullopt);
    EXPECT_EQ(reader.Read("15.03.2005 00:00:03"), k14March2005 + Day + 3);
}

// Every day of four centuries goes to its number and back.
TEST(CivilCalendar, DaysAndDatesRoundTrip)
{
    // Only the start is taken from the function; from there each valid date must be exactly one
    // higher, so a gap or repeat fails at its date.
    int64_t expected = civil::DaysFromDate({1900, 1, 1});
    for (int year = 1900; year < 2300; ++year) {
        for (unsigned month = 1; month <= 12; ++month) {
            for (unsigned day = 1; day <= 31; ++day) {
                if (!civil::IsValidDate(year, month, day)) {
                    continue;
                }
                ASSERT_EQ(civil::DaysFromDate({year, month, day}), expected) << day << "." << month << "." << year;
                const CivilDate back = civil::DateFromDays(expected);
                ASSERT_EQ(back.year, year);
                ASSERT_EQ(back.month, month);
                ASSERT_EQ(back.day, day);
                ++expected;
            }
        }
    }
}

TEST(CivilCalendar, Weekdays)
{
    EXPECT_EQ(civil::WeekdayFromDays(0), 3U);      // Thursday 01.01.1970
    EXPECT_EQ(civil::WeekdayFromDays(12856), 0U);  // Monday 14.03.2005
    EXPECT_EQ(civil::WeekdayFromDays(-1), 2U);     // Wednesday 31.12.1969
    // The remainder of a negative number is negative in C++: (-4 + 3) % 7 is -1, yet Sunday must
    // give 6.
    EXPECT_EQ(civil::WeekdayFromDays(-4), 6U);     // Sunday 28.12.1969
}

}  // namespace
