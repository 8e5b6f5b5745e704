#pragma once

// A stretch of the time axis in seconds after the chart's base instant, or
// of the temperature axis in degrees: [begin, end].
struct TimeSpan {
    double begin = 0.0;
    double end = 0.0;

    double Length() const { return end - begin; }
    bool operator==(const TimeSpan&) const = default;
};
