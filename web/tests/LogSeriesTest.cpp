// The page's columns worked out from values as they come are those of the
// series holding them, however the span and the columns fall.

#include "LogSeries.h"
#include "TimeSeries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Series = TimeSeries<int16_t, int64_t>;

struct Value {
    int64_t time;
    int16_t value;
    bool startsStroke;
};

// Times that repeat (a clock set back is held), step by a cycle, jump over
// gaps; strokes start at some.
std::vector<Value> Values(std::mt19937& random, size_t count)
{
    std::vector<Value> values;
    int64_t time = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned kind = random() % 20;
        time += kind == 0 ? 0 : kind == 1 ? 5000 : 10 + static_cast<int64_t>(random() % 2);
        values.push_back({time, static_cast<int16_t>(static_cast<int>(random() % 120) - 55), kind <= 2});
    }
    return values;
}

TEST(LogSeriesTest, ColumnsOfValuesAsTheyComeAreTheSeriesColumns)
{
    std::mt19937 random(7);
    constexpr int64_t Base = 1'110'000'000;
    for (int round = 0; round < 60; ++round) {
        const std::vector<Value> values = Values(random, 1 + random() % 3000);
        Series series;
        for (const Value& v : values) {
            series.Append(v.time, v.value, v.startsStroke);
        }
        series.Commit();
        // From the first value on, or from anywhere; columns of whole
        // seconds (a value then lies on a column's end), or of any width.
        const int64_t last = values.back().time;
        const int64_t from =
            round % 3 == 0 ? Base + values.front().time : Base + static_cast<int64_t>(random() % (last + 2)) - 20;
        const int points = round % 10 == 9 ? 0 : 1 + static_cast<int>(random() % 700);
        const int64_t length = round % 2 == 0 ? std::max(points, 1) * (1 + static_cast<int64_t>(random() % 30))
                                              : static_cast<int64_t>(random() % (last + 40));
        const int64_t to = round % 8 == 7 ? from - 1 : from + length - 1;
        LogSeries::ColumnsOf<int16_t, int64_t> streamed(Base, from, to, points);
        for (const Value& v : values) {
            streamed.Add(v.time, v.value, v.startsStroke);
        }
        const auto expected = LogSeries::Columns(series, Base, from, to, points);
        const auto got = streamed.Take();
        ASSERT_EQ(got.size(), expected.size()) << "round " << round;
        for (size_t c = 0; c < got.size(); ++c) {
            SCOPED_TRACE("round " + std::to_string(round) + " column " + std::to_string(c));
            EXPECT_EQ(got[c].time, expected[c].time);
            EXPECT_EQ(got[c].min, expected[c].min);
            EXPECT_EQ(got[c].max, expected[c].max);
            EXPECT_EQ(got[c].mean, expected[c].mean);
            EXPECT_EQ(got[c].startsStroke, expected[c].startsStroke);
        }
    }
}

}  // namespace
