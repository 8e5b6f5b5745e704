/*
 * Works a source's figures out from the timeline that Log() returns. The class declares these
 * functions pure, so a derived class must still override them and reaches the bodies here only by
 * a qualified call such as LogSource::LastReading(). The queries ask Log() afresh and answer zero
 * or nothing while it is null.
 */
#include "LogSource.h"

void LogSource::Focus(int64_t, int64_t) {}

uint64_t LogSource::ReadingCount() const
{
    const LogTimeline* log = Log();
    return log == nullptr ? 0 : log->ReadingSeries().Size();
}

std::optional<LogSource::Reading> LogSource::LastReading() const
{
    const LogTimeline* log = Log();
    if (log == nullptr || log->ReadingSeries().Empty()) {
        return std::nullopt;
    }
    const LogTimeline::Readings& readings = log->ReadingSeries();
    // Times in the series count from Base(), so the base is added back: base 1000 and a last time
    // of 21 give instant 1021.
    return Reading{log->Base() + readings.Time(readings.Size() - 1), readings.At(readings.Size() - 1)};
}

std::optional<std::pair<int, int>> LogSource::RangeFrom(int64_t instant) const
{
    const LogTimeline* log = Log();
    if (log == nullptr) {
        return std::nullopt;
    }
    const LogTimeline::Readings& readings = log->ReadingSeries();
    const size_t first = readings.LowerBound(static_cast<double>(instant - log->Base()));
    // Also true of an empty series, whose size is 0, so Summary gets at least one reading.
    if (first >= readings.Size()) {
        return std::nullopt;
    }
    const auto range = readings.Summary(first, readings.Size());
    return std::pair<int, int>{range.min, range.max};
}

std::optional<double> LogSource::LastAverage() const
{
    const LogTimeline* log = Log();
    if (log == nullptr || log->AverageSeries().Empty()) {
        return std::nullopt;
    }
    return log->AverageSeries().At(log->AverageSeries().Size() - 1);
}

uint64_t LogSource::BadLines() const
{
    const LogTimeline* log = Log();
    return log == nullptr ? 0 : log->UndatedLines() + (log->StoppedAt() ? 1 : 0);
}

std::optional<std::string> LogSource::Problem() const
{
    const LogTimeline* log = Log();
    if (log == nullptr || !log->StoppedAt()) {
        return std::nullopt;
    }
    return "line " + std::to_string(log->StoppedAt()->line) + ": " + log->StoppedAt()->reason;
}
