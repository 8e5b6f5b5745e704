#pragma once

#include "BadLine.h"
#include "LocalClock.h"
#include "LogParser.h"
#include "ReadingGap.h"
#include "RecordSink.h"
#include "StampReader.h"
#include "TenMinuteAverager.h"
#include "TimeSeries.h"
#include "TimeSpan.h"
#include "WindowSink.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// The log as a view shows it, on one time axis: each reading at its instant, and the
// ten-minute averages. Both come from the report's own routine: its parser
// hands every record to this log before its averager takes it, and the
// averager hands over each window once it is final. The log may come in
// pieces of any size, as a growing log does; Commit then shows it as if it
// ended there (a last line without a line break, the windows still open),
// and takes that back before more comes.
//
// Times are seconds after the first reading's instant. A stretch of more
// than LongestStep seconds without a reading is drawn as a gap, and so is a
// clock set back, whose readings are held at the last time reached.
class LogTimeline : private RecordSink, private WindowSink {
public:
    using Readings = TimeSeries<int16_t, int64_t>;
    using Averages = TimeSeries<double, double>;

    // Where the readings break off (ReadingGap).
    static constexpr int64_t LongestStep = ReadingGap::LongestStep;
    static constexpr int64_t WindowLength = ReadingGap::WindowLength;

    explicit LogTimeline(LocalClock clock = LocalClock());
    // The parser and the averager hold on to this log and to each other.
    LogTimeline(const LogTimeline&) = delete;
    LogTimeline& operator=(const LogTimeline&) = delete;

    // Room for the readings of a log of that many bytes, taken at once so
    // that a long log is not copied as it grows, and made ready beside the
    // reading on another thread until Commit.
    void ReserveForBytes(uint64_t bytes);
    // The next bytes of the log.
    void Append(std::string_view bytes);
    // Shows the log as it stands, and brings the summaries up to date.
    void Commit();

    const Readings& ReadingSeries() const { return readings_; }
    const Averages& AverageSeries() const { return sharedAverages_ ? *sharedAverages_ : averages_; }
    // The first reading's instant, seconds since the epoch (UTC).
    int64_t Base() const { return state_.base; }
    // From the first reading to the last; nothing without readings.
    std::optional<TimeSpan> Extent() const;
    // Where the last window's step ends: at its last reading, at most ten
    // minutes after it began.
    double AveragesEnd() const;

    // The bad line the log stopped at, if any.
    const std::optional<BadLine>& StoppedAt() const { return problem_ ? problem_ : provisionalProblem_; }
    // Lines read, bad line excluded.
    size_t Lines() const { return state_.lines; }
    // Lines whose date and time could not be read: counted, not drawn.
    size_t UndatedLines() const { return state_.undated; }
    size_t FirstUndatedLine() const { return state_.firstUndated; }

    size_t MemoryBytes() const;

private:
    // Fills a log from a summary instead of from the log's bytes.
    friend class TimelineFill;

    // Everything a provisional tail changes, kept to take it back.
    struct FeedState {
        StampReader readingStamps;
        bool haveBase = false;
        int64_t base = 0;
        int64_t lastInstant = 0;
        int64_t lastOffset = 0;
        int64_t lastWindowOffset = 0;
        size_t lines = 0;
        size_t undated = 0;
        size_t firstUndated = 0;
    };

    void Records(std::span<const LogRecord> records) override;
    void WindowClosed(const WindowAverage& window) override;
    void Retract();
    void KeepTail(std::string_view bytes);
    void FeedWholeLines(std::string_view lines);
    int64_t OffsetOf(int64_t instant, int64_t floor) const;

    LocalClock clock_;
    TenMinuteAverager averager_;
    LogParser parser_;
    Readings readings_;
    Averages averages_;
    // A log filled from a summary draws the summary's own series instead.
    std::shared_ptr<const Averages> sharedAverages_;
    FeedState state_;
    FeedState committedState_;
    size_t committedReadings_ = 0;
    size_t committedAverages_ = 0;
    std::optional<BadLine> problem_;
    std::optional<BadLine> provisionalProblem_;
    // A line still being written: its head, and its line break once it came.
    static constexpr size_t KeptHead = 24;
    std::string tail_;
    std::jthread preparing_;
};
