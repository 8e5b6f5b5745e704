#pragma once

#include "BlockSummaryCache.h"
#include "LocalClock.h"
#include "LogTimeline.h"
#include "LogWatch.h"
#include "TimeSpan.h"
#include "TimelineFill.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

// A log summed up, and the view's timeline filled from the summary for the view.
struct LoadedSummary {
    BlockSummaryCache::Opened opened;
    BlockSummary::Ending ending;
    std::unique_ptr<LogTimeline> log;
    TimelineFill::Coverage coverage;
};

// Keeps a view up to date with its log through the log's summary: at the
// start the kept summary and the lines added since (or, the first time, the
// whole log); then the lines added, when the file system reports a change or
// at a slow poll. The timeline holds what the view shows (see
// TimelineFill) and is filled again when the view moves beyond it. A log
// that was cut or replaced is summed up again whole.
class SummaryLogFollower : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds PollInterval = LogWatch::PollInterval;
    // While followed, the summary is written to the cache folder again once
    // it grew by this much (some four days of log), and when following ends.
    static constexpr uint64_t KeepAfter = BlockSummaryCache::KeepAfter;

    SummaryLogFollower(QString fileName, LocalClock clock, QString cacheFolder = BlockSummaryCache::DefaultFolder(),
                       QObject* parent = nullptr);
    ~SummaryLogFollower() override;

    // What the timeline holds after Load: the whole log, as a window
    // opens on it, or only its end (a program that fills it when asked, as
    // the web page does, reads only the last blocks' lines then).
    enum class LoadFill { WholeLog, End };

    // The summary brought up to date and the timeline for the whole log
    // (or its end); safe on any thread.
    static LoadedSummary Load(const QString& fileName, const LocalClock& clock, const QString& cacheFolder,
                              const BlockSummaryCache::Progress& progress = {}, LoadFill fill = LoadFill::WholeLog);

    // Takes over what was loaded beforehand, and starts following the file.
    void Adopt(LoadedSummary loaded);
    const LogTimeline* Log() const { return loaded_.log.get(); }
    const BlockSummary* Summary() const { return loaded_.opened.summary.get(); }
    // Every reading of the log, the line still being written among them; the
    // timeline may hold only the view's, or the blocks' points.
    uint64_t ReadingCount() const;
    const QString& FileName() const { return fileName_; }
    // Why the file could not be read last time, if it could not.
    const std::optional<QString>& Error() const { return error_; }

    // The readings' figures over span when Log() holds them drawn from
    // blocks (TimelineFill::Statistics); nothing when it holds every
    // reading of the view.
    std::optional<SpanStatistics> ReadingStatistics(TimeSpan span) const;

    // For a program that answers requests while a log is read whole again
    // (the web page): a log that must be summed up again whole is then not
    // read here. Outdated() is emitted once and this follower stops; its
    // owner loads the log (Load, on another thread) and follows it anew,
    // answering from this one meanwhile.
    void SetReloadElsewhere(bool elsewhere) { reloadElsewhere_ = elsewhere; }
    // For a program that needs the readings only when asked (the web page):
    // Log()'s readings are filled by Focus alone, not again as the log grows,
    // so that a growing log costs only its new lines; and a view wide enough
    // to be drawn from blocks leaves them out: the program takes those from
    // EachBlockPoint. The figures below follow the log all the same.
    void SetFillOnDemand(bool onDemand) { fillOnDemand_ = onDemand; }
    // Whether the view Focus asked for last is drawn from blocks.
    bool FilledFromBlocks() const { return loaded_.coverage.fromBlocks; }
    // visit(average) for every ten-minute average, the ending's last, in order.
    template <typename Visit>
    void EachAverage(const Visit& visit) const
    {
        if (loaded_.opened.summary) {
            loaded_.opened.summary->EachAverage(visit);
            for (const BlockSummary::Average& average : loaded_.ending.averages) {
                visit(average);
            }
        }
    }
    // The readings of a view drawn from blocks, in order, as Log() would
    // hold them without SetFillOnDemand (TimelineFill::EachBlockPoint).
    template <typename Visit>
    void EachBlockPoint(const Visit& visit) const
    {
        if (loaded_.opened.summary) {
            TimelineFill::EachBlockPoint(*loaded_.opened.summary, loaded_.ending, visit);
        }
    }

    struct LastReading {
        int64_t instant = 0;  // seconds since the epoch (UTC)
        int16_t value = 0;
    };
    // The log's last reading, the line still being written among them.
    std::optional<LastReading> Last() const;
    // The lowest and highest reading from instant on; nothing without one.
    // Reads the one block that straddles instant from the log.
    std::optional<std::pair<int16_t, int16_t>> RangeFrom(int64_t instant) const;
    // The last ten-minute average, as the report has it.
    std::optional<double> LastAverage() const;
    // Lines that are no reading: undated ones, and the bad line.
    uint64_t BadLines() const;
    // The bad line the log stops at, if it does.
    std::optional<BadLine> StoppedAt() const;

    // Reads what the log gained since the last read.
    void ReadNew();
    // The view shows span now: the timeline is filled again if it does
    // not hold what that needs.
    void Focus(TimeSpan span);

signals:
    // New lines were added at the end of Log().
    void Grew();
    // Log() was read again from the start.
    void Reloaded();
    // Log() holds another stretch of the log, for the view.
    void Refilled();
    // Error() changed.
    void ErrorChanged();
    // The log must be summed up again whole (SetReloadElsewhere).
    void Outdated();

private:
    void ReadNewLines();
    void Refill();
    void SetError(std::optional<QString> error);

    QString fileName_;
    LocalClock clock_;
    BlockSummaryCache cache_;
    LoadedSummary loaded_;
    std::optional<TimeSpan> focus_;
    uint64_t keptAt_ = 0;
    bool reloadElsewhere_ = false;
    bool outdated_ = false;
    bool fillOnDemand_ = false;
    bool fillStale_ = false;
    std::optional<QString> error_;
    LogWatch watch_;
};
