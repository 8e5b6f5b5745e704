#include "CivilCalendar.h"
#include "LocalClock.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

constexpr int64_t Hour = 3600;
constexpr int64_t Earliest = std::numeric_limits<int64_t>::min() / 2;

int64_t Local(int year, unsigned month, unsigned day, int64_t hour, int64_t minute, int64_t second = 0)
{
    return civil::DaysFromDate({year, month, day}) * civil::SecondsPerDay + hour * Hour + minute * 60 + second;
}

// In Berlin in 2005 the clock went from 02:00 to 03:00 on 27 March (01:00
// UTC) and from 03:00 back to 02:00 on 30 October (01:00 UTC).
struct ClockCase {
    const char* name;
    int64_t local;
    int64_t notBefore;
    int64_t utc;  // as a local time of UTC
};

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
    for (int i = 1; i < 3 * 360; ++i) {
        shown += 10;
        // The clock is set back at 03:00 local summer time.
        if (shown == Local(2005, 10, 30, 3, 0) && !setBack) {
            shown -= Hour;
            setBack = true;
        }
        const int64_t instant = clock.Instant(shown, previous);
        ASSERT_EQ(instant - previous, 10) << "reading " << i;
        ASSERT_EQ(clock.LocalSeconds(instant), shown);
        previous = instant;
    }
    EXPECT_TRUE(setBack);
}

TEST(LocalClockSequence, SpringHourIsNoGap)
{
    LocalClock clock(QTimeZone("Europe/Berlin"));
    EXPECT_EQ(
        clock.Instant(Local(2005, 3, 27, 3, 0, 5), Earliest) - clock.Instant(Local(2005, 3, 27, 1, 59, 55), Earliest),
        10);
}

TEST(LocalClockSequence, UtcIsTheLocalTime)
{
    LocalClock clock(QTimeZone::utc());
    for (const int64_t local : {Local(2005, 3, 27, 2, 30), Local(1950, 1, 1, 0, 0), Local(2200, 1, 1, 0, 0)}) {
        EXPECT_EQ(clock.Instant(local, Earliest), local);
        EXPECT_EQ(clock.LocalSeconds(local), local);
    }
}

// Past 2037 the zones keep their lasting rules, as far as a stamp's four-digit
// year reaches.
struct SeasonCase {
    const char* name;
    const char* zone;
    int64_t local;
    int64_t offset;  // local minus UTC, in seconds
};

const SeasonCase SeasonCases[] = {
    {"BerlinWinter2036", "Europe/Berlin", Local(2036, 1, 15, 12, 0), 1 * Hour},
    {"BerlinSummer2036", "Europe/Berlin", Local(2036, 7, 15, 12, 0), 2 * Hour},
    {"BerlinWinter2040", "Europe/Berlin", Local(2040, 1, 15, 12, 0), 1 * Hour},
    {"BerlinSummer2040", "Europe/Berlin", Local(2040, 7, 15, 12, 0), 2 * Hour},
    {"BerlinSummer2100", "Europe/Berlin", Local(2100, 7, 15, 12, 0), 2 * Hour},
    {"BerlinWinter9999", "Europe/Berlin", Local(9999, 12, 31, 23, 59, 59), 1 * Hour},
    {"BerlinSummer9999", "Europe/Berlin", Local(9999, 7, 15, 12, 0), 2 * Hour},
    {"NewYorkWinter2040", "America/New_York", Local(2040, 1, 15, 12, 0), -5 * Hour},
    {"NewYorkSummer2040", "America/New_York", Local(2040, 7, 15, 12, 0), -4 * Hour},
    {"NewYorkSummer2100", "America/New_York", Local(2100, 7, 15, 12, 0), -4 * Hour},
    {"NewYorkSummer9999", "America/New_York", Local(9999, 7, 15, 12, 0), -4 * Hour},
    {"NewYorkWinter9999", "America/New_York", Local(9999, 12, 31, 23, 59, 59), -5 * Hour},
    // The southern summer is at the turn of the year.
    {"SydneySummer2036", "Australia/Sydney", Local(2036, 1, 15, 12, 0), 11 * Hour},
    {"SydneySummer2040", "Australia/Sydney", Local(2040, 1, 15, 12, 0), 11 * Hour},
    {"SydneyWinter2040", "Australia/Sydney", Local(2040, 7, 15, 12, 0), 10 * Hour},
    {"SydneyWinter2100", "Australia/Sydney", Local(2100, 7, 15, 12, 0), 10 * Hour},
    {"SydneySummer9999", "Australia/Sydney", Local(9999, 12, 31, 23, 59, 59), 11 * Hour},
    {"KolkataSummer2040", "Asia/Kolkata", Local(2040, 7, 15, 12, 0), 5 * Hour + 30 * 60},
    {"KolkataWinter9999", "Asia/Kolkata", Local(9999, 12, 31, 23, 59, 59), 5 * Hour + 30 * 60},
    {"Utc2040", "UTC", Local(2040, 7, 15, 12, 0), 0},
    {"Utc9999", "UTC", Local(9999, 12, 31, 23, 59, 59), 0},
};

class LocalClockSeasonTest : public testing::TestWithParam<SeasonCase> {};

TEST_P(LocalClockSeasonTest, OffsetOfTheZonesRule)
{
    const QTimeZone zone(GetParam().zone);
    if (!zone.isValid()) {
        // Qt for Windows without ICU knows a zone only by the names in its
        // table of the system's zones.
        GTEST_SKIP() << "the system's zones have no " << GetParam().zone;
    }
    LocalClock clock(zone);
    const int64_t instant = GetParam().local - GetParam().offset;
    // The expectation is the zone's own.
    ASSERT_EQ(zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(instant, Qt::UTC)), GetParam().offset);
    EXPECT_EQ(clock.Instant(GetParam().local, Earliest), instant);
    EXPECT_EQ(clock.LocalSeconds(instant), GetParam().local);
    // And so after a time far in another period.
    clock.Instant(Local(2005, 1, 1, 0, 0), Earliest);
    EXPECT_EQ(clock.Instant(GetParam().local, Earliest), instant);
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalClockSeasonTest, testing::ValuesIn(SeasonCases),
                         [](const testing::TestParamInfo<SeasonCase>& info) { return std::string(info.param.name); });

// The hour skipped and the hour that comes twice at changes after 2037.
struct ChangeCase {
    const char* name;
    const char* zone;
    int64_t local;
    int64_t notBefore;
    int64_t utc;  // as a local time of UTC
};

const ChangeCase ChangeCases[] = {
    // Berlin: 02:00 to 03:00 on the last Sunday of March, 03:00 back to 02:00
    // on the last Sunday of October, both at 01:00 UTC.
    {"BerlinSkipped2040", "Europe/Berlin", Local(2040, 3, 25, 2, 30), Earliest, Local(2040, 3, 25, 1, 30)},
    {"BerlinAfterSpring2040", "Europe/Berlin", Local(2040, 3, 25, 3, 0), Earliest, Local(2040, 3, 25, 1, 0)},
    {"BerlinTwiceFirst2040", "Europe/Berlin", Local(2040, 10, 28, 2, 30), Earliest, Local(2040, 10, 28, 0, 30)},
    {"BerlinTwiceSecond2040", "Europe/Berlin", Local(2040, 10, 28, 2, 30), Local(2040, 10, 28, 0, 59, 59),
     Local(2040, 10, 28, 1, 30)},
    {"BerlinSkipped9999", "Europe/Berlin", Local(9999, 3, 28, 2, 30), Earliest, Local(9999, 3, 28, 1, 30)},
    {"BerlinTwiceFirst9999", "Europe/Berlin", Local(9999, 10, 31, 2, 30), Earliest, Local(9999, 10, 31, 0, 30)},
    {"BerlinTwiceSecond9999", "Europe/Berlin", Local(9999, 10, 31, 2, 30), Local(9999, 10, 31, 0, 59, 59),
     Local(9999, 10, 31, 1, 30)},
    // New York: 02:00 to 03:00 on the second Sunday of March, 02:00 back to
    // 01:00 on the first Sunday of November.
    {"NewYorkSkipped2040", "America/New_York", Local(2040, 3, 11, 2, 30), Earliest, Local(2040, 3, 11, 7, 30)},
    {"NewYorkTwiceFirst2040", "America/New_York", Local(2040, 11, 4, 1, 30), Earliest, Local(2040, 11, 4, 5, 30)},
    {"NewYorkTwiceSecond2040", "America/New_York", Local(2040, 11, 4, 1, 30), Local(2040, 11, 4, 5, 59, 59),
     Local(2040, 11, 4, 6, 30)},
    {"NewYorkSkipped9999", "America/New_York", Local(9999, 3, 14, 2, 30), Earliest, Local(9999, 3, 14, 7, 30)},
    {"NewYorkTwiceSecond9999", "America/New_York", Local(9999, 11, 7, 1, 30), Local(9999, 11, 7, 5, 59, 59),
     Local(9999, 11, 7, 6, 30)},
    // Sydney: 03:00 back to 02:00 on the first Sunday of April, 02:00 to
    // 03:00 on the first Sunday of October.
    {"SydneyTwiceFirst2040", "Australia/Sydney", Local(2040, 4, 1, 2, 30), Earliest, Local(2040, 3, 31, 15, 30)},
    {"SydneyTwiceSecond2040", "Australia/Sydney", Local(2040, 4, 1, 2, 30), Local(2040, 3, 31, 15, 59, 59),
     Local(2040, 3, 31, 16, 30)},
    {"SydneySkipped2040", "Australia/Sydney", Local(2040, 10, 7, 2, 30), Earliest, Local(2040, 10, 6, 16, 30)},
    {"SydneyTwiceSecond9999", "Australia/Sydney", Local(9999, 4, 4, 2, 30), Local(9999, 4, 3, 15, 59, 59),
     Local(9999, 4, 3, 16, 30)},
    {"SydneySkipped9999", "Australia/Sydney", Local(9999, 10, 3, 2, 30), Earliest, Local(9999, 10, 2, 16, 30)},
};

class LocalClockChangeTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(LocalClockChangeTest, InstantOfLocalTime)
{
    LocalClock clock{QTimeZone(GetParam().zone)};
    EXPECT_EQ(clock.Instant(GetParam().local, GetParam().notBefore), GetParam().utc);
    clock.Instant(Local(2005, 7, 1, 0, 0), Earliest);
    clock.Instant(Local(2400, 1, 1, 0, 0), Earliest);
    EXPECT_EQ(clock.Instant(GetParam().local, GetParam().notBefore), GetParam().utc);
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalClockChangeTest, testing::ValuesIn(ChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Through whole years after 2037, at every hour of the day in turn, the clock
// shows what the zone says, and the time it shows is read back as the same
// instant. The years around 2438 are where the rule's first 400 years end.
TEST(LocalClockSequence, FarYearsFollowTheZone)
{
    constexpr int64_t Step = 11 * Hour + 7;
    for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Sydney"}) {
        const QTimeZone zone(name);
        LocalClock clock(zone);
        for (const int year : {2038, 2100, 2437, 2438, 9999}) {
            const int64_t end = Local(year, 12, 31, 12, 0);
            for (int64_t instant = Local(year, 1, 1, 0, 0); instant < end; instant += Step) {
                const int64_t offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(instant, Qt::UTC));
                ASSERT_EQ(clock.LocalSeconds(instant) - instant, offset) << name << " at " << instant;
                ASSERT_EQ(clock.Instant(clock.LocalSeconds(instant), instant), instant) << name << " at " << instant;
            }
        }
    }
}

}  // namespace
