/*
 * Loads a log's summary on a worker thread and answers queries about it on the object's own
 * thread. StartLoad runs the load and posts the result to Adopt, which builds a follower around
 * it; the follower's signals then lead to Tell or, for Outdated, back to StartLoad. Until a load
 * has been adopted, and after one that failed, there is no follower, and the queries return null,
 * zero or nothing. While a reload runs, the previous follower goes on answering.
 */
#include "HistoryLog.h"

#include <QMetaObject>

#include <exception>

HistoryLog::HistoryLog(QString fileName, LocalClock clock, QString cacheFolder)
    : fileName_(std::move(fileName)), clock_(std::move(clock)), cacheFolder_(std::move(cacheFolder))
{
    // The result comes back as a queued call, so nothing is told before the event loop runs, and
    // SetChanged can still be called after construction.
    StartLoad();
}

HistoryLog::~HistoryLog()
{
    // A load under way is waited for: it holds this log's names.
    if (loading_.joinable()) {
        // The worker posts to this object as its last step, so the object must outlive it. An
        // Adopt still queued after that is dropped by QObject's destructor.
        loading_.join();
    }
}

void HistoryLog::StartLoad()
{
    // Repeated requests during a load fold into the one under way.
    if (loadingNow_) {
        return;
    }
    if (loading_.joinable()) {
        // Adopt has already run here, so the old thread has posted its result and the wait is
        // short.
        loading_.join();
    }
    loadingNow_ = true;
    // The worker gets copies of the names and the clock, and uses this just to post the result.
    loading_ = std::jthread([this, fileName = fileName_, clock = clock_, folder = cacheFolder_] {
        auto loaded = std::make_shared<LoadedSummary>();
        try {
            *loaded = SummaryLogFollower::Load(fileName, clock, folder, {}, SummaryLogFollower::LoadFill::End);
        } catch (const std::exception& exception) {
            // Out of memory for this log: told as a log that cannot be read.
            loaded = std::make_shared<LoadedSummary>();
            loaded->opened.error = QString::fromLocal8Bit(exception.what());
        }
        // Queued to this object's thread, so that follower_, loadError_ and loadingNow_ need no
        // lock.
        QMetaObject::invokeMethod(
            this, [this, loaded] { Adopt(loaded); }, Qt::QueuedConnection);
    });
}

void HistoryLog::Adopt(std::shared_ptr<LoadedSummary> loaded)
{
    // Cleared before Tell, or Error() would still give ReadingText after a failed load.
    loadingNow_ = false;
    if (!loaded->opened.summary) {
        // The load failed as a whole: the error is kept, and the next change
        // of the file tries again.
        follower_.reset();
        loadError_ = loaded->opened.error.value_or(QString());
        Tell();
        return;
    }
    auto follower = std::make_unique<SummaryLogFollower>(fileName_, clock_, cacheFolder_);
    follower->SetReloadElsewhere(true);
    follower->SetFillOnDemand(true);
    connect(follower.get(), &SummaryLogFollower::Grew, this, &HistoryLog::Tell);
    connect(follower.get(), &SummaryLogFollower::Reloaded, this, &HistoryLog::Tell);
    connect(follower.get(), &SummaryLogFollower::ErrorChanged, this, &HistoryLog::Tell);
    connect(follower.get(), &SummaryLogFollower::Outdated, this, &HistoryLog::StartLoad);
    follower->Adopt(std::move(*loaded));
    // The previous follower ends here, and its connections with it.
    follower_ = std::move(follower);
    loadError_.clear();
    Tell();
}

void HistoryLog::Tell() const
{
    // From the event loop, which no exception may cross: a kept page that
    // cannot be read is noticed by the follower at its next read, which
    // sums the log up again.
    try {
        if (changed_) {
            changed_();
        }
    } catch (const std::exception&) {
    }
}

std::string HistoryLog::Name() const
{
    return fileName_.toStdString();
}

const LogTimeline* HistoryLog::Log() const
{
    // Adopt may replace or drop the follower, so ask again after a change rather than keep the
    // pointer.
    return follower_ ? follower_->Log() : nullptr;
}

std::optional<std::string> HistoryLog::Error() const
{
    if (!follower_) {
        // An error without text also reads as ReadingText, and a retry hides the earlier error
        // while it runs.
        return loadingNow_ || loadError_.isEmpty() ? std::string(ReadingText) : loadError_.toStdString();
    }
    if (const std::optional<QString>& error = follower_->Error()) {
        return error->toStdString();
    }
    return std::nullopt;
}

void HistoryLog::SetChanged(std::function<void()> changed)
{
    changed_ = std::move(changed);
}

void HistoryLog::Focus(int64_t from, int64_t to)
{
    if (!follower_ || follower_->Summary() == nullptr) {
        return;
    }
    const int64_t base = follower_->Summary()->Base();
    // The added second takes in to itself: with base 1000, a query from 1010 to 1019 becomes the
    // span 10.0 to 20.0.
    follower_->Focus(TimeSpan{static_cast<double>(from - base), static_cast<double>(to - base) + 1.0});
}

std::vector<LogSeries::Column> HistoryLog::ReadingColumns(int64_t from, int64_t to, int points) const
{
    const LogTimeline* log = Log();
    if (log == nullptr) {
        return {};
    }
    if (!follower_->FilledFromBlocks()) {
        return LogSeries::Columns(log->ReadingSeries(), log->Base(), from, to, points);
    }
    // Too wide for every reading: the blocks' points, taken as they come.
    LogSeries::ColumnsOf<int16_t, int64_t> columns(log->Base(), from, to, points);
    // With base and from 1000, to 1099 and 10 points, each column is 10 s wide: a value at time 10
    // closes the first column and opens the second. This relies on points coming in time order.
    follower_->EachBlockPoint(
        [&columns](int64_t time, int16_t value, bool startsStroke) { columns.Add(time, value, startsStroke); });
    return columns.Take();
}

std::vector<LogSeries::Column> HistoryLog::AverageColumns(int64_t from, int64_t to, int points) const
{
    if (Log() == nullptr) {
        return {};
    }
    LogSeries::ColumnsOf<double, double> columns(Log()->Base(), from, to, points);
    follower_->EachAverage([&columns](const BlockSummary::Average& average) {
        columns.Add(average.time, average.value, average.startsStroke);
    });
    return columns.Take();
}

void HistoryLog::EachAverage(int64_t from, int64_t to, const AverageVisit& visit) const
{
    if (Log() == nullptr) {
        return;
    }
    // Holds visit by reference and passes on just the averages within from and to, the first of
    // them marked as starting a stroke.
    LogSeries::EachOf<double, AverageVisit> each(Log()->Base(), from, to, visit);
    follower_->EachAverage(
        [&each](const BlockSummary::Average& average) { each.Add(average.time, average.value, average.startsStroke); });
}

uint64_t HistoryLog::ReadingCount() const
{
    return follower_ ? follower_->ReadingCount() : 0;
}

std::optional<LogSource::Reading> HistoryLog::LastReading() const
{
    if (!follower_) {
        return std::nullopt;
    }
    const auto last = follower_->Last();
    return last ? std::optional<Reading>(Reading{last->instant, last->value}) : std::nullopt;
}

std::optional<std::pair<int, int>> HistoryLog::RangeFrom(int64_t instant) const
{
    if (!follower_) {
        return std::nullopt;
    }
    const auto range = follower_->RangeFrom(instant);
    return range ? std::optional<std::pair<int, int>>({range->first, range->second}) : std::nullopt;
}

std::optional<double> HistoryLog::LastAverage() const
{
    return follower_ ? follower_->LastAverage() : std::nullopt;
}

uint64_t HistoryLog::BadLines() const
{
    return follower_ ? follower_->BadLines() : 0;
}

std::optional<std::string> HistoryLog::Problem() const
{
    if (!follower_) {
        return std::nullopt;
    }
    const auto problem = follower_->StoppedAt();
    return problem ? std::optional<std::string>("line " + std::to_string(problem->line) + ": " + problem->reason)
                   : std::nullopt;
}
