#include "SummaryLogFollower.h"

#include <exception>

namespace {

SummaryChartLog::ReadBlocks ReaderOf(const ChartSummaryCache& cache, const ChartSummary& summary)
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
                                       const ChartSummaryCache::Progress& progress)
{
    const ChartSummaryCache cache(fileName, cacheFolder, clock);
    LoadedSummary loaded;
    loaded.opened = cache.Open(progress);
    loaded.ending = loaded.opened.summary->EndingWith(loaded.opened.rest);
    loaded.log = std::make_unique<ChartLog>(clock);
    loaded.coverage = SummaryChartLog::Fill(*loaded.log, *loaded.opened.summary, loaded.ending, std::nullopt,
                                            ReaderOf(cache, *loaded.opened.summary));
    return loaded;
}

void SummaryLogFollower::Adopt(LoadedSummary loaded)
{
    loaded_ = std::move(loaded);
    keptAt_ = loaded_.opened.summary ? loaded_.opened.summary->Covered() : 0;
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
    if (!loaded_.opened.summary) {
        return;
    }
    const std::string restBefore = loaded_.opened.rest;
    cache_.Update(loaded_.opened, false);
    ChartSummary& summary = *loaded_.opened.summary;
    if (loaded_.opened.rebuilt) {
        cache_.Keep(loaded_.opened);
        keptAt_ = summary.Covered();
        focus_.reset();
        loaded_.ending = summary.EndingWith(loaded_.opened.rest);
        loaded_.log = std::make_unique<ChartLog>(clock_);
        loaded_.coverage =
            SummaryChartLog::Fill(*loaded_.log, summary, loaded_.ending, std::nullopt, ReaderOf(cache_, summary));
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
    Refill();
    emit Grew();
}

void SummaryLogFollower::Focus(TimeSpan span)
{
    if (!loaded_.log || !loaded_.opened.summary
        || SummaryChartLog::Serves(loaded_.coverage, *loaded_.opened.summary, span)) {
        focus_ = span;
        return;
    }
    focus_ = span;
    try {
        Refill();
    } catch (const std::exception& exception) {
        SetError(QString::fromLocal8Bit(exception.what()));
        return;
    }
    emit Refilled();
}

void SummaryLogFollower::Refill()
{
    const ChartSummary& summary = *loaded_.opened.summary;
    loaded_.coverage = SummaryChartLog::Fill(*loaded_.log, summary, loaded_.ending, focus_, ReaderOf(cache_, summary));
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
    const ChartSummary* summary = Summary();
    return summary ? summary->ReadingCount() + loaded_.ending.readings.size() : 0;
}

std::optional<SpanStatistics> SummaryLogFollower::ReadingStatistics(TimeSpan span) const
{
    if (!loaded_.opened.summary || !loaded_.coverage.fromBlocks) {
        return std::nullopt;
    }
    return SummaryChartLog::Statistics(*loaded_.opened.summary, loaded_.ending, span);
}
