// Zoom, pan and the statistics of the span shown, over the small fixture log.

#include "ChartFixture.h"
#include "LogTimeline.h"
#include "SpanStatistics.h"
#include "Viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

// Seconds from the log's first reading to its last, as the views' times are counted.
constexpr double WholeSpan = fixture::End;

// Gives the caller a log of its own, with the text appended and committed, so no test sees
// another's changes.
std::unique_ptr<LogTimeline> FixtureLog()
{
    auto log = std::make_unique<LogTimeline>(LocalClock(QTimeZone::utc()));
    log->Append(fixture::FixtureLog);
    log->Commit();
    return log;
}

struct ViewCase {
    const char* name;
    // Applied to a view that already shows the whole log.
    std::function<void(Viewport&)> moves;
    TimeSpan expected;
};

// ZoomAt takes the factor for the span's length and the place that stays still, as a share of the
// view: 0.1 about 0.5 leaves 0.45 to 0.55 of the log. ShowLast keeps its full length even when the
// log is shorter, so its begin is negative here, before the first reading.
const ViewCase ViewCases[] = {
    {"OpensWhole", [](Viewport&) {}, {0, WholeSpan}},
    {"ZoomInAtLeftEdge", [](Viewport& v) { v.ZoomAt(0.5, 0.0); }, {0, WholeSpan / 2}},
    {"ZoomInAtRightEdge", [](Viewport& v) { v.ZoomAt(0.5, 1.0); }, {WholeSpan / 2, WholeSpan}},
    {"ZoomInAboutTheMiddle", [](Viewport& v) { v.ZoomAt(0.1, 0.5); }, {WholeSpan * 0.45, WholeSpan * 0.55}},
    {"ZoomInStopsAtAMinute", [](Viewport& v) { v.ZoomAt(1e-6, 0.0); }, {0, Viewport::ShortestSpan}},
    {"ZoomOutStopsAtTheWholeLog",
     [](Viewport& v) {
         v.ZoomAt(0.5, 0.5);
         // Half the log times ten would be five times the log; the view stops at its whole length.
         v.ZoomAt(10.0, 0.5);
     },
     {0, WholeSpan}},
    {"PanLater",
     [](Viewport& v) {
         // Zooming first gives the pan room, since a view of the whole log has nowhere to go.
         v.ZoomAt(0.5, 0.0);
         v.Pan(100);
     },
     {100, WholeSpan / 2 + 100}},
    {"PanStopsAtTheEnd",
     [](Viewport& v) {
         v.ZoomAt(0.5, 0.0);
         // The view stops with its end at the log's end and keeps its length, rather than being
         // cut short.
         v.Pan(1e6);
     },
     {WholeSpan / 2, WholeSpan}},
    {"PanStopsAtTheStart",
     [](Viewport& v) {
         v.ZoomAt(0.5, 1.0);
         v.Pan(-1e6);
     },
     {0, WholeSpan / 2}},
    {"WholeLogAfterMoves",
     [](Viewport& v) {
         v.ZoomAt(0.01, 0.3);
         v.Pan(-50);
         v.ShowWhole();
     },
     {0, WholeSpan}},
    {"LastDayOfAShorterLogEndsAtItsEnd",
     [](Viewport& v) { v.ShowLast(Viewport::OneDay); },
     {WholeSpan - Viewport::OneDay, WholeSpan}},
    {"LastWeek", [](Viewport& v) { v.ShowLast(Viewport::Week); }, {WholeSpan - Viewport::Week, WholeSpan}},
    {"RectangleOfTheFirstPart",
     [](Viewport& v) {
         v.ZoomTo({0, fixture::FirstPartEnd}, TemperatureSpan{17, 25});
     },
     {0, fixture::FirstPartEnd}},
    {"RectangleNarrowerThanAMinute",
     [](Viewport& v) {
         // The 10 s asked for are too few, so the span is widened equally on both sides of its
         // middle, 3605.
         v.ZoomTo({3600, 3610}, std::nullopt);
     },
     {3605 - Viewport::ShortestSpan / 2, 3605 + Viewport::ShortestSpan / 2}},
};

class ViewportTest : public testing::TestWithParam<ViewCase> {};

TEST_P(ViewportTest, MovesWithinTheLog)
{
    const auto fixtureLog = FixtureLog();
    const LogTimeline& log = *fixtureLog;
    Viewport view;
    // The first SetData makes the view whole, which the moves then start from.
    view.SetData(log.Extent());
    GetParam().moves(view);
    // A millionth of a second allows for rounding in the products of zoom factors.
    EXPECT_NEAR(view.Time().begin, GetParam().expected.begin, 1e-6);
    EXPECT_NEAR(view.Time().end, GetParam().expected.end, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Fixture, ViewportTest, testing::ValuesIn(ViewCases),
                         [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// As the log grows, a view that shows its end moves with it, a view of the
// whole log stays whole, and any other view stays where it is.
struct FollowCase {
    const char* name;
    std::function<void(Viewport&)> moves;
    TimeSpan expected;  // after the log grew by 100 s
};

// A whole view also touches the log's end, yet it must grow and not slide: its begin stays 0. A
// view of the last day begins before the log and still moves by the full 100 s at both ends.
const FollowCase FollowCases[] = {
    {"WholeStaysWhole", [](Viewport&) {}, {0, WholeSpan + 100}},
    {"EndMovesAlong", [](Viewport& v) { v.ZoomAt(0.5, 1.0); }, {WholeSpan / 2 + 100, WholeSpan + 100}},
    {"LastDayMovesAlong",
     [](Viewport& v) { v.ShowLast(Viewport::OneDay); },
     {WholeSpan + 100 - Viewport::OneDay, WholeSpan + 100}},
    {"EarlierViewStays", [](Viewport& v) { v.ZoomAt(0.5, 0.0); }, {0, WholeSpan / 2}},
};

class ViewportFollowTest : public testing::TestWithParam<FollowCase> {};

TEST_P(ViewportFollowTest, KeepsShowingTheEnd)
{
    const auto fixtureLog = FixtureLog();
    const LogTimeline& log = *fixtureLog;
    Viewport view;
    view.SetData(log.Extent());
    GetParam().moves(view);
    // Growth is played by a longer extent alone, with no reading added. It has to come after the
    // moves, because what the view does depends on what it showed before.
    view.SetData(TimeSpan{0, WholeSpan + 100});
    EXPECT_NEAR(view.Time().begin, GetParam().expected.begin, 1e-6);
    EXPECT_NEAR(view.Time().end, GetParam().expected.end, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Fixture, ViewportFollowTest, testing::ValuesIn(FollowCases),
                         [](const testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

// No value means that no range of temperatures was fixed. Rectangles set one, panning shifts both
// its ends, zooming in time leaves it alone and ShowLast drops it.
TEST(ViewportTemperatures, RectangleFixesThemUntilAPresetView)
{
    const auto fixtureLog = FixtureLog();
    const LogTimeline& log = *fixtureLog;
    Viewport view;
    view.SetData(log.Extent());
    EXPECT_FALSE(view.Temperatures().has_value());
    view.ZoomTo({0, 90}, TemperatureSpan{17, 25});
    ASSERT_TRUE(view.Temperatures().has_value());
    EXPECT_EQ(*view.Temperatures(), (TemperatureSpan{17, 25}));
    // Both ends move by the same amount: 17 to 25 becomes 15 to 23.
    view.PanTemperatures(-2);
    EXPECT_EQ(*view.Temperatures(), (TemperatureSpan{15, 23}));
    view.ZoomAt(0.5, 0.5);  // the wheel keeps them
    EXPECT_TRUE(view.Temperatures().has_value());
    view.ShowLast(Viewport::OneDay);
    EXPECT_FALSE(view.Temperatures().has_value());
}

// The readings' and averages' figures for a span, worked out from the
// fixture: averages are at 12:00:10 (21.11) and 13:00:00 (13.17).
struct StatisticsCase {
    const char* name;
    TimeSpan span;
    size_t readings;
    double minimum;
    double maximum;
    double mean;
    // How many averages lie in the span; their values are checked in a test of their own.
    size_t averages;
};

// The first part's ten readings add up to 210 and the second part's six to 53, so the whole mean
// is 263 / 16 = 16.4375. Spans from 15 to 45 and from 20 to 40 hold the same three readings, which
// shows that both ends belong to the span.
const StatisticsCase StatisticsCases[] = {
    {"Whole", {0, WholeSpan}, 16, -5, 24, (190 + 20 + 53) / 16.0, 2},
    {"FirstPart", {0, 90}, 10, 18, 24, 210 / 10.0, 1},
    {"BetweenReadings", {15, 45}, 3, 22, 24, 23, 0},
    {"EndsIncluded", {20, 40}, 3, 22, 24, 23, 0},
    {"Gap", {100, 3500}, 0, 0, 0, 0, 0},
    {"SecondPartWithTheJump", {3600, WholeSpan}, 6, -5, 13, 53 / 6.0, 1},
    {"BeforeTheLog", {-500, -1}, 0, 0, 0, 0, 0},
};

class SpanStatisticsTest : public testing::TestWithParam<StatisticsCase> {};

TEST_P(SpanStatisticsTest, ReadingsInTheSpan)
{
    const auto fixtureLog = FixtureLog();
    const LogTimeline& log = *fixtureLog;
    const SpanStatistics readings = SpanStatistics::Of(log.ReadingSeries(), GetParam().span);
    EXPECT_EQ(readings.count, GetParam().readings);
    // For a span without readings only the count is compared, not the other figures.
    if (GetParam().readings > 0) {
        // The extremes are whole readings taken over unchanged, so they are compared exactly; the
        // mean is a quotient and gets a tolerance.
        EXPECT_EQ(readings.minimum, GetParam().minimum);
        EXPECT_EQ(readings.maximum, GetParam().maximum);
        EXPECT_NEAR(readings.mean, GetParam().mean, 1e-9);
    }
    EXPECT_EQ(SpanStatistics::Of(log.AverageSeries(), GetParam().span).count, GetParam().averages);
}

INSTANTIATE_TEST_SUITE_P(Fixture, SpanStatisticsTest, testing::ValuesIn(StatisticsCases),
                         [](const testing::TestParamInfo<StatisticsCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(SpanStatisticsAverages, TheReportsWindows)
{
    const auto fixtureLog = FixtureLog();
    const LogTimeline& log = *fixtureLog;
    const SpanStatistics averages = SpanStatistics::Of(log.AverageSeries(), {0, WholeSpan});
    ASSERT_EQ(averages.count, 2U);
    // The averages have windows of their own: 190 / 9 and 79 / 6 are not the means of the two
    // parts, which are 210 / 10 and 53 / 6.
    EXPECT_DOUBLE_EQ(averages.maximum, 190 / 9.0);
    EXPECT_DOUBLE_EQ(averages.minimum, 79 / 6.0);
    // The gap breaks the averages' line as well as the readings'.
    EXPECT_TRUE(log.AverageSeries().StartsStroke(1));
    // The first part holds readings 0 to 9, so reading 10 is the first after the gap and begins a
    // new line, while 9 still continues the old one.
    EXPECT_TRUE(log.ReadingSeries().StartsStroke(10));
    EXPECT_FALSE(log.ReadingSeries().StartsStroke(9));
}

}  // namespace
