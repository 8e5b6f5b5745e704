/*
 * Checks where axis ticks fall and what their labels say, for time axes and temperature axes,
 * without drawing anything. The parameterised tests run a table of spans through Place and compare
 * the labels, turned to plain strings by Labels, with the expected ones. Label widths come from a
 * fixed rule rather than from a font, so the expected steps can be worked out by hand. The other
 * tests repeat a few spans in other locales, where the formats change.
 */
#include "CivilCalendar.h"
#include "TimeTicks.h"
#include "ValueTicks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double Pixels = 1000.0;
constexpr double Gap = 28.0;
constexpr double CharacterWidth = 7.0;
constexpr int64_t Hour = 3600;
constexpr int64_t OneDay = 24 * Hour;

// Stands in for font metrics: "12:00:30" has 8 characters and so takes 56 pixels, which with the
// gap of 28 asks for 84 between ticks.
double Width(const QString& label)
{
    return CharacterWidth * static_cast<double>(label.size());
}

// Seconds of a wall clock, with days of exactly 24 hours and no time zone applied. They equal an
// instant only on a UTC clock; the daylight saving test has to convert them first.
int64_t Local(int year, unsigned month, unsigned day, int64_t hour = 0, int64_t minute = 0, int64_t second = 0)
{
    return civil::DaysFromDate({year, month, day}) * OneDay + hour * Hour + minute * 60 + second;
}

// Spans of a UTC clock from 14.03.2005 12:00:00 (a Monday), 1000 pixels
// wide, labels 7 pixels a character and 28 apart, in the C locale.
struct TicksCase {
    const char* name;
    // Seconds counted from the base that is handed to Place, not from an epoch.
    TimeSpan view;
    double step;
    std::vector<std::string> labels;
    // Labels of the separate row of dates, empty where the tick labels name the day, month or year
    // themselves.
    std::vector<std::string> dates;
};

const TicksCase TicksCases[] = {
    {"ThreeMinutes",
     {5, 185},
     30,
     {"12:00:30", "12:01:00", "12:01:30", "12:02:00", "12:02:30", "12:03:00"},
     {"14 Mar 2005"}},
    {"Day",
     {0, OneDay},
     2 * Hour,
     {"12:00", "14:00", "16:00", "18:00", "20:00", "22:00", "00:00", "02:00", "04:00", "06:00", "08:00", "10:00",
      "12:00"},
     {"14 Mar 2005", "15 Mar 2005"}},
    {"MonthInWeeksFromMonday",
     {0, 31 * OneDay},
     7 * OneDay,
     {"21 Mar 2005", "28 Mar 2005", "4 Apr 2005", "11 Apr 2005"},
     {}},
    {"YearInTwoMonths",
     {0, 365 * OneDay},
     2 * 365.2425 / 12 * OneDay,
     {"May 2005", "Jul 2005", "Sep 2005", "Nov 2005", "Jan 2006", "Mar 2006"},
     {}},
    {"DecadeInYears",
     {0, 3650 * OneDay},
     365.2425 * OneDay,
     {"2006", "2007", "2008", "2009", "2010", "2011", "2012", "2013", "2014", "2015"},
     {}},
};

std::vector<std::string> Labels(const std::vector<AxisTick>& ticks)
{
    std::vector<std::string> labels;
    for (const AxisTick& tick : ticks) {
        labels.push_back(tick.label.toStdString());
    }
    return labels;
}

class TimeTicksTest : public testing::TestWithParam<TicksCase> {};

TEST_P(TimeTicksTest, StepAndLabelsSuitTheSpan)
{
    TimeTicks ticks(LocalClock(QTimeZone::utc()), QLocale::c());
    const TimeTicks::Axis axis = ticks.Place(Local(2005, 3, 14, 12), GetParam().view, Pixels, Width, Gap);
    EXPECT_DOUBLE_EQ(axis.nominalStep, GetParam().step);
    EXPECT_EQ(Labels(axis.ticks), GetParam().labels);
    EXPECT_EQ(Labels(axis.dates), GetParam().dates);
    // Starting at 1 lets an axis with no tick or a single one pass without a comparison.
    for (size_t i = 1; i < axis.ticks.size(); ++i) {
        EXPECT_GE(axis.ticks[i].at - axis.ticks[i - 1].at, 0.0);
        // Turns seconds into pixels: 30 s of 180 on 1000 pixels are 166.7. The real distance is
        // measured, since months differ in length and nominalStep is a mean; 1e-9 allows for
        // rounding.
        EXPECT_GE((axis.ticks[i].at - axis.ticks[i - 1].at) / GetParam().view.Length() * Pixels,
                  Width(axis.ticks[i].label) + Gap - 1e-9);
    }
}

// GoogleTest takes only letters, digits and underscores in these names, and they must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Spans, TimeTicksTest, testing::ValuesIn(TicksCases),
                         [](const testing::TestParamInfo<TicksCase>& info) { return std::string(info.param.name); });

// Across daylight saving changes, hourly ticks fall on the local clock's whole
// hours, in order, labelled as the clock showed them: the hour skipped in
// spring has no tick, the hour that comes twice in autumn has one.
struct ChangeCase {
    const char* name;
    // Wall clock time in Berlin, not an instant.
    int64_t localStart;
    std::vector<std::string> labels;
};

// Both spans last four real hours. In spring 00:30 plus four hours reads 05:30, as 02:00 became
// 03:00; in autumn it reads 03:30, as 03:00 went back to 02:00.
const ChangeCase ChangeCases[] = {
    {"Spring", Local(2005, 3, 27, 0, 30), {"01:00", "03:00", "04:00", "05:00"}},
    {"Autumn", Local(2005, 10, 30, 0, 30), {"01:00", "02:00", "03:00"}},
};

class TimeTicksChangeTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(TimeTicksChangeTest, HoursOfTheLocalClock)
{
    LocalClock clock(QTimeZone("Europe/Berlin"));
    // Both starts lie before that night's change, so the local time names a single instant.
    const int64_t base = clock.Instant(GetParam().localStart, std::numeric_limits<int64_t>::min());
    TimeTicks ticks(clock, QLocale::c());
    // Four hours of instants, 50 pixels to a tick in 200: hourly ticks.
    const TimeTicks::Axis axis = ticks.Place(
        base, {0, 4 * Hour}, 200, [](const QString&) { return 40.0; }, 10);
    // An hour gets 200 / 4 = 50 pixels and a label needs 40 + 10, so an exact fit has to count as
    // enough.
    ASSERT_EQ(axis.nominalStep, Hour);
    EXPECT_EQ(Labels(axis.ticks), GetParam().labels);
    for (size_t i = 1; i < axis.ticks.size(); ++i) {
        EXPECT_GT(axis.ticks[i].at, axis.ticks[i - 1].at);
    }
}

INSTANTIATE_TEST_SUITE_P(Berlin2005, TimeTicksChangeTest, testing::ValuesIn(ChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(TimeTicksLocale, DatesAndTimesInTheUsersFormats)
{
    TimeTicks german(LocalClock(QTimeZone::utc()), QLocale(QLocale::German, QLocale::Germany));
    const TimeTicks::Axis day = german.Place(Local(2005, 3, 14, 12), {0, OneDay}, Pixels, Width, Gap);
    ASSERT_FALSE(day.dates.empty());
    EXPECT_EQ(day.dates.front().label.toStdString(), "14.03.05");
    EXPECT_EQ(day.ticks.front().label.toStdString(), "12:00");
    TimeTicks american(LocalClock(QTimeZone::utc()), QLocale(QLocale::English, QLocale::UnitedStates));
    const TimeTicks::Axis minutes = american.Place(Local(2005, 3, 14, 12), {5, 185}, Pixels, Width, Gap);
    ASSERT_FALSE(minutes.ticks.empty());
    // Just the beginning is compared: a US time goes on with AM or PM, and the space before it
    // depends on Qt's locale data.
    EXPECT_TRUE(minutes.ticks.front().label.startsWith(QStringLiteral("12:00:30")))
        << minutes.ticks.front().label.toStdString();
}

struct ValueCase {
    const char* name;
    TemperatureSpan values;
    double pixels;
    std::vector<std::string> labels;
};

// 30 pixels between ticks at least.
const ValueCase ValueCases[] = {
    {"Degrees", {17.2, 24.9}, 300, {"18", "19", "20", "21", "22", "23", "24"}},
    {"Tens", {-31, 52}, 300, {"-30", "-20", "-10", "0", "10", "20", "30", "40", "50"}},
    {"Fifths", {20.05, 21.1}, 300, {"20.2", "20.4", "20.6", "20.8", "21.0"}},
    {"FivesAcrossZero", {-12, 12}, 150, {"-10", "-5", "0", "5", "10"}},
};

class ValueTicksTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueTicksTest, RoundStepsAsCloseAsAllowed)
{
    // For 20.05 to 21.1 on 300 pixels, steps of 0.1 would be 28.6 pixels apart, under the 30
    // allowed, so 0.2 is used and the first multiple inside is 20.2.
    EXPECT_EQ(Labels(ValueTicks::Place(GetParam().values, GetParam().pixels, 30, QLocale::c())), GetParam().labels);
}

INSTANTIATE_TEST_SUITE_P(Spans, ValueTicksTest, testing::ValuesIn(ValueCases),
                         [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(ValueTicksLocale, DecimalComma)
{
    const std::vector<AxisTick> ticks = ValueTicks::Place({20.05, 21.1}, 300, 30, QLocale(QLocale::German));
    ASSERT_FALSE(ticks.empty());
    // The same span as the "Fifths" case, so the decimal sign is all that differs.
    EXPECT_EQ(ticks.front().label.toStdString(), "20,2");
}

}  // namespace
