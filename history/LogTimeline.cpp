#include "LogTimeline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

// The logging program's line, "14.03.2005 12:30:05 23" and CR LF, is 24
// bytes; no line that reads is shorter than 22.
constexpr uint64_t ShortestLine = 22;
// More than this is no log of readings; room grows as it comes instead.
constexpr uint64_t MostReservedReadings = uint64_t{1} << 28;
// The report's first run starts from this last accepted value.
constexpr int FirstLastAccepted = 0;

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

}  // namespace

LogTimeline::LogTimeline(LocalClock clock)
    : clock_(std::move(clock)), averager_(FirstLastAccepted, this), parser_(averager_, this)
{
}

void LogTimeline::ReserveForBytes(uint64_t bytes)
{
    if (preparing_.joinable()) {
        preparing_.join();
    }
    readings_.Reserve(static_cast<size_t>(std::min(bytes / ShortestLine + 1, MostReservedReadings)));
    preparing_ = std::jthread([this] { readings_.PrepareReserved(); });
}

std::optional<TimeSpan> LogTimeline::Extent() const
{
    if (readings_.Empty()) {
        return std::nullopt;
    }
    return TimeSpan{static_cast<double>(readings_.Time(0)), static_cast<double>(readings_.Time(readings_.Size() - 1))};
}

double LogTimeline::AveragesEnd() const
{
    const Averages& averages = AverageSeries();
    if (averages.Empty()) {
        return 0.0;
    }
    const int64_t start = averages.Time(averages.Size() - 1);
    const int64_t lastReading = readings_.Empty() ? start : readings_.Time(readings_.Size() - 1);
    return static_cast<double>(std::clamp<int64_t>(lastReading, start, start + WindowLength));
}

size_t LogTimeline::MemoryBytes() const
{
    // A summary's averages are the summary's.
    return sizeof(*this) + readings_.MemoryBytes() + averages_.MemoryBytes() + tail_.capacity();
}

void LogTimeline::Append(std::string_view bytes)
{
    Retract();
    // The parser gets whole lines only, so that the lines before a bad one
    // all lie in the piece it came in; the rest waits for its line break.
    while (!bytes.empty() && !problem_) {
        if (!tail_.empty()) {
            const auto firstBreak = std::find_if(bytes.begin(), bytes.end(), IsLineBreak);
            if (firstBreak == bytes.end()) {
                KeepTail(bytes);
                break;
            }
            KeepTail(bytes.substr(0, static_cast<size_t>(firstBreak - bytes.begin()) + 1));
            bytes.remove_prefix(static_cast<size_t>(firstBreak - bytes.begin()) + 1);
            std::string line;
            line.swap(tail_);
            FeedWholeLines(line);
            continue;
        }
        const auto lastBreak = std::find_if(bytes.rbegin(), bytes.rend(), IsLineBreak);
        const auto whole = static_cast<size_t>(bytes.rend() - lastBreak);
        if (whole > 0) {
            FeedWholeLines(bytes.substr(0, whole));
        }
        if (!problem_) {
            KeepTail(bytes.substr(whole));
        }
        break;
    }
    committedReadings_ = readings_.Size();
    committedAverages_ = averages_.Size();
    committedState_ = state_;
}

void LogTimeline::KeepTail(std::string_view bytes)
{
    // The parser reads a line only in its first characters and by whether it
    // is longer than they are: a line still being written is kept that far,
    // and gets its line break once that comes.
    const bool ended = !bytes.empty() && IsLineBreak(bytes.back());
    const std::string_view line = ended ? bytes.substr(0, bytes.size() - 1) : bytes;
    tail_.append(line.substr(0, KeptHead - std::min(tail_.size(), KeptHead)));
    if (ended) {
        tail_.push_back(bytes.back());
    }
}

void LogTimeline::Commit()
{
    if (preparing_.joinable()) {
        preparing_.join();
    }
    Retract();
    // A copy of the averager, finished, shows the windows still open, as if
    // the log ended here or before its bad line; it reports to this log like
    // the original.
    TenMinuteAverager open = averager_;
    if (problem_) {
        open.Finish();
    } else {
        if (!tail_.empty()) {
            LogParser lastLine(open, this);
            if (!lastLine.Feed(tail_) || !lastLine.Finish()) {
                provisionalProblem_ = BadLine{state_.lines + 1, lastLine.Error()->text};
                open.Finish();
            }
        } else {
            open.Finish();
        }
    }
    readings_.Commit();
    averages_.Commit();
}

void LogTimeline::Retract()
{
    readings_.Truncate(committedReadings_);
    averages_.Truncate(committedAverages_);
    state_ = committedState_;
    provisionalProblem_.reset();
}

void LogTimeline::FeedWholeLines(std::string_view lines)
{
    // The parser hands over the records of the lines before a bad one before
    // it fails: they are drawn, and the bad line follows the last of them.
    if (!parser_.Feed(lines)) {
        problem_ = BadLine{state_.lines + 1, parser_.Error()->text};
        tail_.clear();
    }
}

void LogTimeline::Records(std::span<const LogRecord> records)
{
    for (const LogRecord& record : records) {
        ++state_.lines;
        const std::optional<int64_t> local = state_.readingStamps.Read(record.line);
        if (!local) {
            if (state_.undated++ == 0) {
                state_.firstUndated = state_.lines;
            }
            continue;
        }
        const auto temperature = static_cast<int16_t>(record.temperature);
        if (!state_.haveBase) {
            const int64_t instant = clock_.Instant(*local, std::numeric_limits<int64_t>::min());
            state_.haveBase = true;
            state_.base = instant;
            state_.lastInstant = instant;
            readings_.Append(0, temperature, true);
            continue;
        }
        const int64_t instant = clock_.Instant(*local, state_.lastInstant);
        const bool startsStroke = ReadingGap::BetweenReadings(state_.lastInstant, instant);
        state_.lastOffset = OffsetOf(instant, state_.lastOffset);
        state_.lastInstant = instant;
        readings_.Append(state_.lastOffset, temperature, startsStroke);
    }
}

void LogTimeline::WindowClosed(const WindowAverage& window)
{
    const std::optional<int64_t>& local = window.start.local;
    if (!local || !state_.haveBase) {
        return;  // undated: not drawn
    }
    const bool first = averages_.Empty();
    const int64_t previous = state_.base + state_.lastWindowOffset;
    const int64_t instant = clock_.Instant(*local, first ? std::numeric_limits<int64_t>::min() : previous);
    const int64_t offset = OffsetOf(instant, first ? 0 : state_.lastWindowOffset);
    const bool startsStroke = first || ReadingGap::BetweenWindows(previous, instant);
    state_.lastWindowOffset = offset;
    averages_.Append(offset, window.average, startsStroke);
}

int64_t LogTimeline::OffsetOf(int64_t instant, int64_t floor) const
{
    return std::max(instant - state_.base, floor);
}
