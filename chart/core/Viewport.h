#pragma once

#include "TemperatureSpan.h"
#include "TimeSpan.h"

#include <optional>

// What part of the log the chart shows: a stretch of time, and either a fixed
// stretch of temperatures or one fitted to what is shown. Moves stay within
// the log: a view shorter than the log stays inside it, a longer one holds it
// whole. A view that shows the log's end keeps showing it as the log grows.
class Viewport {
public:
    // Shorter than this the chart would show one reading or two: a minute
    // holds about six.
    static constexpr double ShortestSpan = 60.0;
    static constexpr double OneDay = 24 * 60 * 60.0;
    static constexpr double Week = 7 * OneDay;
    // A view whose end lies this close to the log's counts as showing it: the
    // clock has whole seconds.
    static constexpr double EndTolerance = 1.0;
    // The smallest stretch of temperatures a dragged rectangle may choose.
    static constexpr double NarrowestTemperatures = 0.5;

    // The log's extent; nothing while it has no readings. The first extent
    // shows the whole log.
    void SetData(std::optional<TimeSpan> data);
    const std::optional<TimeSpan>& Data() const { return data_; }

    TimeSpan Time() const { return time_; }
    // Nothing: fitted to the values shown.
    const std::optional<TemperatureSpan>& Temperatures() const { return temperatures_; }

    void ShowWhole();
    // The last stretch of the log, of the given length.
    void ShowLast(double seconds);
    // factor < 1 zooms in; anchor (0 the left edge, 1 the right) stays put.
    void ZoomAt(double factor, double anchor);
    // Positive seconds move the view later.
    void Pan(double seconds);
    // Moves fixed temperatures; fitted ones follow the values.
    void PanTemperatures(double degrees);
    void ZoomTo(TimeSpan time, std::optional<TemperatureSpan> temperatures);

    bool ShowsEnd() const;
    bool ShowsWhole() const;

private:
    double LongestSpan() const;
    void Place(double begin, double length);

    std::optional<TimeSpan> data_;
    TimeSpan time_{0.0, OneDay};
    std::optional<TemperatureSpan> temperatures_;
};
