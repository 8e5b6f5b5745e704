#include "SummaryLogFollower.h"

#include <algorithm>
#include <exception>

namespace {

TimelineFill::ReadBlocks ReaderOf(const BlockSummaryCache& cache, const BlockSummary& summary)
{
    return [&cache, &summary](size_t first, size_t end) { return cache.ReadingsOf(summary, first, end); };
}

}  // namespace

SummaryLogFollower::SummaryLogFollower(QString fileName, LocalClock clock, QString cacheFolder, QObject* parent)
    : QObject(parent),
      fileName_(std::move(fileName)),
      clock_(std::move(clock)),
      cache_(fileName_, std::move(cacheFolder), clock_),
      watch_(fileName_)
{
    connect(&watch_, &LogWatch::Changed, this, &SummaryLogFollower::ReadNew);
}

SummaryLogFollower::~SummaryLogFollower()
{
    if (loaded_.opened.summary && loaded_.opened.summary->Covered() != keptAt_) {
        cache_.Keep(loaded_.opened);
    }
}

LoadedSummary SummaryLogFollower::Load(const QString& fileName, const LocalClock& clock, const QString& cacheFolder,
                                       const BlockSummaryCache::Progress& progress, LoadFill fill)
{
    const BlockSummaryCache cache(fileName, cacheFolder, clock);
    LoadedSummary loaded;
    loaded.opened = cache.Open(progress);
    const BlockSummary& summary = *loaded.opened.summary;
    loaded.ending = summary.EndingWith(loaded.opened.rest);
    loaded.log = std::make_unique<LogTimeline>(clock);
    std::optional<TimeSpan> span;
    if (fill == LoadFill::End && !summary.Empty()) {
        const double end = static_cast<double>(summary.LastBlock().lastTime);
        span = TimeSpan{end, end};
    }
    loaded.coverage = TimelineFill::Fill(*loaded.log, summary, loaded.ending, span, ReaderOf(cache, summary),
                                         fill == LoadFill::WholeLog);
    return loaded;
}

void SummaryLogFollower::Adopt(LoadedSummary loaded)
{
    loaded_ = std::move(loaded);
    // What the kept file covers: a start that found a few lines added left
    // them to be kept later.
    keptAt_ = loaded_.opened.keptCovered;
    SetError(loaded_.opened.error);
    watch_.Start();
}

void SummaryLogFollower::ReadNew()
{
    // Called from the event loop, which no exception may cross: running out
    // of memory for a log is told like any failure to read it.
    try {
        ReadNewLines();
    } catch (const std::exception& exception) {
        SetError(QString::fromLocal8Bit(exception.what()));
    }
}

void SummaryLogFollower::ReadNewLines()
{
    if (!loaded_.opened.summary || outdated_) {
        return;
    }
    const bool broken = loaded_.opened.summary->Broken();
    if (broken) {
        // A kept page is no longer as it was written: the kept file goes,
        // and the log is summed up again whole, here or elsewhere. The
        // summary lets go of the file first, keeping what it holds to answer
        // from meanwhile: Windows keeps the name of a file still open (delete
        // pending), where the read again could keep no new summary.
        loaded_.opened.summary->LetGoOfSealed();
        cache_.Forget();
    }
    if (reloadElsewhere_ && (broken || cache_.Outdated(loaded_.opened))) {
        // What this follower holds is not the log's any more: not kept.
        outdated_ = true;
        keptAt_ = loaded_.opened.summary->Covered();
        emit Outdated();
        return;
    }
    const std::string restBefore = loaded_.opened.rest;
    if (broken) {
        loaded_.opened = cache_.Open();
    } else {
        cache_.Update(loaded_.opened, false);
    }
    BlockSummary& summary = *loaded_.opened.summary;
    if (loaded_.opened.rebuilt) {
        cache_.Keep(loaded_.opened);
        keptAt_ = summary.Covered();
        focus_.reset();
        loaded_.ending = summary.EndingWith(loaded_.opened.rest);
        loaded_.log = std::make_unique<LogTimeline>(clock_);
        loaded_.coverage = TimelineFill::Fill(*loaded_.log, summary, loaded_.ending, std::nullopt,
                                              ReaderOf(cache_, summary), !fillOnDemand_);
        SetError(loaded_.opened.error);
        emit Reloaded();
        return;
    }
    SetError(loaded_.opened.error);
    if (loaded_.opened.bytesRead == 0 && loaded_.opened.rest == restBefore) {
        return;
    }
    if (summary.Covered() - keptAt_ >= KeepAfter) {
        cache_.Keep(loaded_.opened);
        keptAt_ = summary.Covered();
    }
    loaded_.ending = summary.EndingWith(loaded_.opened.rest);
    if (fillOnDemand_) {
        fillStale_ = true;
    } else {
        Refill();
    }
    emit Grew();
}

void SummaryLogFollower::Focus(TimeSpan span)
{
    focus_ = span;
    // An outdated summary is not the log's: the timeline stays as it is
    // until the log is read again elsewhere.
    if (!loaded_.log || !loaded_.opened.summary || outdated_) {
        return;
    }
    // From the event loop: whether the timeline serves span reads blocks
    // too, and a kept page garbled throws there as well.
    try {
        if (!fillStale_ && TimelineFill::Serves(loaded_.coverage, *loaded_.opened.summary, span)) {
            return;
        }
        Refill();
    } catch (const std::exception& exception) {
        SetError(QString::fromLocal8Bit(exception.what()));
        return;
    }
    emit Refilled();
}

void SummaryLogFollower::Refill()
{
    const BlockSummary& summary = *loaded_.opened.summary;
    loaded_.coverage =
        TimelineFill::Fill(*loaded_.log, summary, loaded_.ending, focus_, ReaderOf(cache_, summary), !fillOnDemand_);
    fillStale_ = false;
}

void SummaryLogFollower::SetError(std::optional<QString> error)
{
    if (error != error_) {
        error_ = std::move(error);
        emit ErrorChanged();
    }
}

uint64_t SummaryLogFollower::ReadingCount() const
{
    const BlockSummary* summary = Summary();
    return summary ? summary->ReadingCount() + loaded_.ending.readings.size() : 0;
}

std::optional<SpanStatistics> SummaryLogFollower::ReadingStatistics(TimeSpan span) const
{
    if (!loaded_.opened.summary || !loaded_.coverage.fromBlocks) {
        return std::nullopt;
    }
    return TimelineFill::Statistics(*loaded_.opened.summary, loaded_.ending, span);
}

std::optional<SummaryLogFollower::LastReading> SummaryLogFollower::Last() const
{
    const BlockSummary* summary = Summary();
    if (summary == nullptr) {
        return std::nullopt;
    }
    if (!loaded_.ending.readings.empty()) {
        const BlockSummary::Reading& last = loaded_.ending.readings.back();
        return LastReading{summary->Base() + last.time, last.value};
    }
    if (summary->Empty()) {
        return std::nullopt;
    }
    const BlockSummary::Block block = summary->LastBlock();
    return LastReading{summary->Base() + block.lastTime, block.last};
}

std::optional<std::pair<int16_t, int16_t>> SummaryLogFollower::RangeFrom(int64_t instant) const
{
    const BlockSummary* summary = Summary();
    if (summary == nullptr) {
        return std::nullopt;
    }
    std::optional<std::pair<int16_t, int16_t>> range;
    const auto take = [&range](int16_t low, int16_t high) {
        range = range ? std::pair{std::min(range->first, low), std::max(range->second, high)} : std::pair{low, high};
    };
    const int64_t time = instant - summary->Base();
    size_t b = summary->BlockAt(time);
    if (b < summary->BlockCount() && summary->BlockNumber(b).firstTime < time) {
        // Times never go back (a clock set back is held), so only this
        // block's readings lie on both sides.
        for (const BlockSummary::Reading& reading : cache_.ReadingsOf(*summary, b, b + 1)) {
            if (reading.time >= time) {
                take(reading.value, reading.value);
            }
        }
        ++b;
    }
    summary->EachBlock(b, summary->BlockCount(),
                       [&take](const BlockSummary::Block& block) { take(block.min, block.max); });
    for (const BlockSummary::Reading& reading : loaded_.ending.readings) {
        if (reading.time >= time) {
            take(reading.value, reading.value);
        }
    }
    return range;
}

std::optional<double> SummaryLogFollower::LastAverage() const
{
    const BlockSummary* summary = Summary();
    if (summary == nullptr) {
        return std::nullopt;
    }
    if (!loaded_.ending.averages.empty()) {
        return loaded_.ending.averages.back().value;
    }
    if (summary->AverageCount() == 0) {
        return std::nullopt;
    }
    return summary->LastAverage().value;
}

uint64_t SummaryLogFollower::BadLines() const
{
    return Summary() == nullptr ? 0 : loaded_.ending.undatedLines + (StoppedAt() ? 1 : 0);
}

std::optional<BadLine> SummaryLogFollower::StoppedAt() const
{
    const BlockSummary* summary = Summary();
    if (summary == nullptr) {
        return std::nullopt;
    }
    return summary->StoppedAt() ? summary->StoppedAt() : loaded_.ending.problem;
}
