#pragma once

#include "LogSeries.h"
#include "LogTimeline.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Where the page's readings come from: one followed log. The web core reads
// the log through these few calls only, on the thread that follows it, so
// that the follower behind them can change without the core noticing. An
// interface only: each source works its figures out from what it holds (the
// program's HistoryLog from the log's summary).
class LogSource {
public:
    struct Reading {
        int64_t instant = 0;  // seconds since the epoch (UTC)
        int value = 0;
    };

    virtual ~LogSource() = default;

    // The file as it was named on the command line.
    virtual std::string Name() const = 0;
    // The log as read so far; nothing before the first read. Its base, bad
    // line and counts of lines are the whole log's; its readings those that
    // Focus asked for last (or none: ReadingColumns gives them); its
    // averages may be none (AverageColumns and EachAverage give them).
    virtual const LogTimeline* Log() const = 0;
    // Why the file could not be read (missing, unreadable, not a file) last
    // time; nothing when it was read.
    virtual std::optional<std::string> Error() const = 0;
    // Called on the following thread whenever the log grew, was read again
    // or its error changed.
    virtual void SetChanged(std::function<void()> changed) = 0;

    // Log()'s readings then hold [from, to] (instants) as they are in the log,
    // or ReadingColumns gives them.
    virtual void Focus(int64_t from, int64_t to) = 0;
    // The readings over [from, to] after Focus(from, to), cut into points
    // columns (LogSeries::Columns): from Log()'s readings, or from the
    // summary's blocks where the view is too wide for every reading.
    virtual std::vector<LogSeries::Column> ReadingColumns(int64_t from, int64_t to, int points) const = 0;
    // The same of the ten-minute averages, the whole log's.
    virtual std::vector<LogSeries::Column> AverageColumns(int64_t from, int64_t to, int points) const = 0;
    // Every ten-minute average in [from, to], as (instant, value, starts a
    // stroke): LogSeries::Each.
    using AverageVisit = std::function<void(int64_t instant, double value, bool startsStroke)>;
    virtual void EachAverage(int64_t from, int64_t to, const AverageVisit& visit) const = 0;
    // Every reading of the log.
    virtual uint64_t ReadingCount() const = 0;
    virtual std::optional<Reading> LastReading() const = 0;
    // The lowest and highest reading from instant on.
    virtual std::optional<std::pair<int, int>> RangeFrom(int64_t instant) const = 0;
    virtual std::optional<double> LastAverage() const = 0;
    // Lines that are no reading: undated ones, and the bad line.
    virtual uint64_t BadLines() const = 0;
    // The bad line as "line N: reason", if the log stops at one.
    virtual std::optional<std::string> Problem() const = 0;
};
