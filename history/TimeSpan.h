#pragma once

// A stretch of the time axis in seconds after the log's base instant:
// [begin, end].
struct TimeSpan {
    double begin = 0.0;
    double end = 0.0;

    double Length() const { return end - begin; }
    bool operator==(const TimeSpan&) const = default;
};
