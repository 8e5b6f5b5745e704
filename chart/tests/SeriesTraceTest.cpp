#include "SeriesTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using Series = TimeSeries<int16_t, int64_t>;
constexpr double Left = 50.0;

// count values 10 s apart wandering from 20, a new stroke at each of breaks.
Series Wandering(size_t count, const std::vector<size_t>& breaks = {})
{
    Series series;
    uint32_t seed = 12345;
    int value = 20;
    uint32_t time = 0;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1664525 + 1013904223;
        value += static_cast<int>(seed >> 30) - 1;
        const bool starts = std::find(breaks.begin(), breaks.end(), i) != breaks.end();
        time += starts ? 1000 : 10;
        series.Append(time, static_cast<int16_t>(value), starts);
    }
    series.Commit();
    return series;
}

PlotMapping Mapping(TimeSpan time, double width)
{
    PlotMapping mapping;
    mapping.plot = QRectF(Left, 10, width, 400);
    mapping.time = time;
    mapping.values = {-200, 200};
    return mapping;
}

size_t Points(const std::vector<SeriesTrace::Stroke>& strokes)
{
    size_t points = 0;
    for (const auto& stroke : strokes) {
        points += stroke.size();
    }
    return points;
}

// A long series on a narrow plot: each column shows exactly the lowest and
// highest value whose time falls in it, in at most four points.
TEST(SeriesTrace, ColumnsShowTheirExtremes)
{
    const Series series = Wandering(200000);
    constexpr double Width = 500;
    const TimeSpan time{1234.5, static_cast<double>(series.Time(series.Size() - 1)) - 777.0};
    const PlotMapping mapping = Mapping(time, Width);
    const auto strokes = SeriesTrace::Strokes(series, mapping, SeriesTrace::Shape::Line);
    EXPECT_LE(Points(strokes), 4 * static_cast<size_t>(Width) + 4);

    std::map<int, std::pair<double, double>> drawn;  // column: lowest and highest y
    for (const auto& stroke : strokes) {
        for (const QPointF& point : stroke) {
            if (point.x() < Left || point.x() >= Left + Width) {
                continue;
            }
            auto [at, added] = drawn.try_emplace(static_cast<int>(point.x() - Left), point.y(), point.y());
            at->second.first = std::min(at->second.first, point.y());
            at->second.second = std::max(at->second.second, point.y());
        }
    }
    const double secondsPerColumn = time.Length() / Width;
    size_t checked = 0;
    for (const auto& [column, extent] : drawn) {
        const size_t begin = series.LowerBound(time.begin + column * secondsPerColumn);
        const size_t end = series.LowerBound(time.begin + (column + 1) * secondsPerColumn);
        if (begin == end) {
            continue;
        }
        const auto [low, high] = std::minmax_element(series.Values().begin() + static_cast<std::ptrdiff_t>(begin),
                                                     series.Values().begin() + static_cast<std::ptrdiff_t>(end));
        ASSERT_NEAR(extent.first, mapping.Y(*high), 1e-9) << "column " << column;
        ASSERT_NEAR(extent.second, mapping.Y(*low), 1e-9) << "column " << column;
        ++checked;
    }
    EXPECT_GE(checked, static_cast<size_t>(Width) - 2);
}

// Zoomed in, every value is a point of one line, and the line runs on to the
// values just outside the view, cut at the plot's sides.
TEST(SeriesTrace, ZoomedInJoinsEachValue)
{
    const Series series = Wandering(1000);
    const TimeSpan time{1005, 1205};  // between values at 1000 and 1010 ... 1200 and 1210
    const auto strokes = SeriesTrace::Strokes(series, Mapping(time, 1000), SeriesTrace::Shape::Line);
    ASSERT_EQ(strokes.size(), 1U);
    ASSERT_EQ(strokes[0].size(), 22U);  // 20 inside, one each side
    EXPECT_GE(strokes[0].front().x(), Left - 8.0 - 1e-9);
    EXPECT_LE(strokes[0].back().x(), Left + 1000 + 8.0 + 1e-9);
    EXPECT_LT(strokes[0].front().x(), Left);
    EXPECT_GT(strokes[0].back().x(), Left + 1000);
}

// A value that starts a stroke is not joined to the one before.
TEST(SeriesTrace, StrokesBreakWhereTheSeriesDoes)
{
    const Series series = Wandering(3000, {1000, 1001, 2500});
    const TimeSpan time{0, static_cast<double>(series.Time(series.Size() - 1))};
    for (const double width : {100.0, 2000.0, 20000.0}) {
        const auto strokes = SeriesTrace::Strokes(series, Mapping(time, width), SeriesTrace::Shape::Line);
        // 0..999, 1000 alone (a dot), 1001..2499, 2500..
        ASSERT_EQ(strokes.size(), 4U) << width;
        EXPECT_EQ(strokes[1].size(), 1U) << width;
    }
}

// Averages hold their value until the next begins, the last until its end.
TEST(SeriesTrace, StepsHoldUntilTheNext)
{
    Series series;
    series.Append(0, 10, true);
    series.Append(600, 12, false);
    series.Append(1200, 11, false);
    series.Commit();
    const PlotMapping mapping = Mapping({0, 2000}, 2000);
    const auto strokes = SeriesTrace::Strokes(series, mapping, SeriesTrace::Shape::Steps, 1800);
    ASSERT_EQ(strokes.size(), 1U);
    const std::vector<QPointF> expected = {
        {mapping.X(0), mapping.Y(10)},    {mapping.X(600), mapping.Y(10)},  {mapping.X(600), mapping.Y(12)},
        {mapping.X(1200), mapping.Y(12)}, {mapping.X(1200), mapping.Y(11)}, {mapping.X(1800), mapping.Y(11)},
    };
    EXPECT_EQ(strokes[0], expected);
}

// Averages crowded in a column are drawn as their mean: one point a column.
TEST(SeriesTrace, CrowdedStepsShowTheColumnsMean)
{
    const Series series = Wandering(10000);
    const TimeSpan time{0, static_cast<double>(series.Time(series.Size() - 1)) + 1};
    const PlotMapping mapping = Mapping(time, 50);
    const auto strokes = SeriesTrace::Strokes(series, mapping, SeriesTrace::Shape::Steps, time.end);
    ASSERT_EQ(strokes.size(), 1U);
    ASSERT_EQ(strokes[0].size(), 51U);  // a mean for each of 50 columns, then held to the end
    const double secondsPerColumn = time.Length() / 50;
    for (size_t column = 0; column < 50; ++column) {
        const size_t begin = series.LowerBound(time.begin + static_cast<double>(column) * secondsPerColumn);
        const size_t end = series.LowerBound(time.begin + static_cast<double>(column + 1) * secondsPerColumn);
        double sum = 0;
        for (size_t i = begin; i < end; ++i) {
            sum += series.At(i);
        }
        EXPECT_NEAR(strokes[0][column].y(), mapping.Y(sum / static_cast<double>(end - begin)), 1e-9) << column;
    }
}

TEST(SeriesTrace, NothingOutsideTheSeries)
{
    const Series series = Wandering(100);
    EXPECT_TRUE(SeriesTrace::Strokes(Series(), Mapping({0, 100}, 100), SeriesTrace::Shape::Line).empty());
    // Long after the last value: only the last value, beyond the plot's left side.
    const auto after = SeriesTrace::Strokes(series, Mapping({1e6, 2e6}, 100), SeriesTrace::Shape::Line);
    ASSERT_EQ(Points(after), 1U);
    EXPECT_LT(after[0][0].x(), Left);
}

}  // namespace
