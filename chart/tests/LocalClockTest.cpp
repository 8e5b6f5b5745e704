/*
 * Checks the conversion from local clock times to UTC instants and back, above all around the two
 * yearly changes in Berlin. A table of cases runs twice, on a fresh clock and on one that has
 * already answered for other periods. The sequence tests then step across the changes, and the
 * last one uses UTC, where both times must agree.
 */
#include "CivilCalendar.h"
#include "LocalClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

constexpr int64_t Hour = 3600;
// Sets no lower bound in practice; half the minimum leaves room to add or subtract an offset
// without overflow.
constexpr int64_t Earliest = std::numeric_limits<int64_t>::min() / 2;

// Applies no zone: the fields are simply counted as seconds, so the same helper writes both Berlin
// times and the expected UTC ones.
int64_t Local(int year, unsigned month, unsigned day, int64_t hour, int64_t minute, int64_t second = 0)
{
    return civil::DaysFromDate({year, month, day}) * civil::SecondsPerDay + hour * Hour + minute * 60 + second;
}

// In Berlin in 2005 the clock went from 02:00 to 03:00 on 27 March (01:00
// UTC) and from 03:00 back to 02:00 on 30 October (01:00 UTC).
struct ClockCase {
    const char* name;
    int64_t local;
    // Decides between two possible instants when a local time occurs twice.
    int64_t notBefore;
    int64_t utc;  // as a local time of UTC
};

// The skipped 02:30 in spring is taken with the winter offset, giving 01:30 UTC. In autumn 02:30
// is 00:30 or 01:30 UTC: a bound of 00:20 still allows the first, one of 00:59:59 leaves only the
// second.
const ClockCase BerlinCases[] = {
    {"Winter", Local(2005, 1, 15, 12, 0), Earliest, Local(2005, 1, 15, 11, 0)},
    {"Summer", Local(2005, 7, 15, 12, 0), Earliest, Local(2005, 7, 15, 10, 0)},
    {"BeforeSpringChange", Local(2005, 3, 27, 1, 59, 59), Earliest, Local(2005, 3, 27, 0, 59, 59)},
    {"AtSpringChange", Local(2005, 3, 27, 3, 0), Earliest, Local(2005, 3, 27, 1, 0)},
    {"SkippedInSpring", Local(2005, 3, 27, 2, 30), Earliest, Local(2005, 3, 27, 1, 30)},
    {"BeforeAutumnChange", Local(2005, 10, 30, 1, 59, 59), Earliest, Local(2005, 10, 29, 23, 59, 59)},
    {"TwiceInAutumnFirst", Local(2005, 10, 30, 2, 30), Earliest, Local(2005, 10, 30, 0, 30)},
    {"TwiceInAutumnAfterFirstPassed", Local(2005, 10, 30, 2, 30), Local(2005, 10, 30, 0, 59, 59),
     Local(2005, 10, 30, 1, 30)},
    {"TwiceInAutumnStillFirst", Local(2005, 10, 30, 2, 30), Local(2005, 10, 30, 0, 20), Local(2005, 10, 30, 0, 30)},
    {"AfterAutumnChange", Local(2005, 10, 30, 3, 0), Earliest, Local(2005, 10, 30, 2, 0)},
    {"BeforeEpoch", Local(1960, 6, 1, 12, 0), Earliest, Local(1960, 6, 1, 11, 0)},
};

class LocalClockTest : public testing::TestWithParam<ClockCase> {};

TEST_P(LocalClockTest, InstantOfLocalTime)
{
    LocalClock clock(QTimeZone("Europe/Berlin"));
    EXPECT_EQ(clock.Instant(GetParam().local, GetParam().notBefore), GetParam().utc);
}

// The same answers whatever period the clock looked at last.
TEST_P(LocalClockTest, InstantAfterAnotherPeriod)
{
    LocalClock clock(QTimeZone("Europe/Berlin"));
    clock.Instant(Local(2005, 7, 1, 0, 0), Earliest);
    clock.Instant(Local(2020, 1, 1, 0, 0), Earliest);
    EXPECT_EQ(clock.Instant(GetParam().local, GetParam().notBefore), GetParam().utc);
}

INSTANTIATE_TEST_SUITE_P(Berlin, LocalClockTest, testing::ValuesIn(BerlinCases),
                         [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

// A log written through the autumn change: each reading after the one
// before, ten seconds apart, with no pile-up and no gap.
TEST(LocalClockSequence, AutumnHourComesAfterItself)
{
    LocalClock clock(QTimeZone("Europe/Berlin"));
    const int64_t start = Local(2005, 10, 30, 1, 0);
    int64_t previous = clock.Instant(start, Earliest);
    int64_t shown = start;
    bool setBack = false;
    // Step 720 reaches 03:00 and is set back to 02:00; the last, 1079, shows 02:59:50 for the
    // second time.
    for (int i = 1; i < 3 * 360; ++i) {
        shown += 10;
        // The clock is set back at 03:00 local summer time.
        if (shown == Local(2005, 10, 30, 3, 0) && !setBack) {
            shown -= Hour;
            setBack = true;
        }
        // Passing the previous instant is what moves the repeated hour on: 02:00:00 after 00:59:50
        // UTC must be 01:00 UTC, not midnight.
        const int64_t instant = clock.Instant(shown, previous);
        ASSERT_EQ(instant - previous, 10) << "reading " << i;
        ASSERT_EQ(clock.LocalSeconds(instant), shown);
        previous = instant;
    }
    // Without this the loop could pass without ever having crossed the change.
    EXPECT_TRUE(setBack);
}

TEST(LocalClockSequence, SpringHourIsNoGap)
{
    LocalClock clock(QTimeZone("Europe/Berlin"));
    // The two times are 01:00:05 and 00:59:55 UTC.
    EXPECT_EQ(
        clock.Instant(Local(2005, 3, 27, 3, 0, 5), Earliest) - clock.Instant(Local(2005, 3, 27, 1, 59, 55), Earliest),
        10);
}

TEST(LocalClockSequence, UtcIsTheLocalTime)
{
    LocalClock clock(QTimeZone::utc());
    // A time Berlin skips, one before 1970 with negative seconds, and one far ahead.
    for (const int64_t local : {Local(2005, 3, 27, 2, 30), Local(1950, 1, 1, 0, 0), Local(2200, 1, 1, 0, 0)}) {
        EXPECT_EQ(clock.Instant(local, Earliest), local);
        EXPECT_EQ(clock.LocalSeconds(local), local);
    }
}

}  // namespace
