#pragma once

#include "TimeSeries.h"
#include "TimeSpan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// The minimum, maximum and mean of a series' values whose times lie in a
// stretch, read from the series' summary: the same few steps for a minute
// as for a year.
struct SpanStatistics {
    size_t count = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;

    template <typename Value, typename Sum>
    static SpanStatistics Of(const TimeSeries<Value, Sum>& series, TimeSpan span)
    {
        const size_t begin = series.LowerBound(span.begin);
        const size_t end = std::max(begin, series.LowerBound(std::nextafter(span.end, span.end + 1.0)));
        const auto range = series.Summary(begin, end);
        if (range.count == 0) {
            return {};
        }
        return {range.count, static_cast<double>(range.min), static_cast<double>(range.max),
                static_cast<double>(range.sum) / static_cast<double>(range.count)};
    }
};
