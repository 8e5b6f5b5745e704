#pragma once

#include "LocalClock.h"
#include "LogSource.h"
#include "SummaryLogFollower.h"

#include <QObject>
#include <QString>

#include <memory>
#include <thread>

// A log followed through its summary (the history library), on the Qt
// thread: the summary kept in the cache folder, so that a start reads only
// the lines added since the last, and memory that does not grow with the
// log's age. Whatever reads the whole log (the first start, a log cut,
// rotated or replaced) runs on a thread of its own: meanwhile the page is
// answered from what was there before, or told "reading the log".
class HistoryLog : public QObject, public LogSource {
    Q_OBJECT

public:
    // What Error() says until the log was first read.
    static constexpr const char* ReadingText = "reading the log";

    HistoryLog(QString fileName, LocalClock clock, QString cacheFolder);
    ~HistoryLog() override;

    std::string Name() const override;
    const LogTimeline* Log() const override;
    std::optional<std::string> Error() const override;
    void SetChanged(std::function<void()> changed) override;

    void Focus(int64_t from, int64_t to) override;
    std::vector<LogSeries::Column> ReadingColumns(int64_t from, int64_t to, int points) const override;
    std::vector<LogSeries::Column> AverageColumns(int64_t from, int64_t to, int points) const override;
    void EachAverage(int64_t from, int64_t to, const AverageVisit& visit) const override;
    uint64_t ReadingCount() const override;
    std::optional<Reading> LastReading() const override;
    std::optional<std::pair<int, int>> RangeFrom(int64_t instant) const override;
    std::optional<double> LastAverage() const override;
    uint64_t BadLines() const override;
    std::optional<std::string> Problem() const override;

private:
    void StartLoad();
    void Adopt(std::shared_ptr<LoadedSummary> loaded);
    void Tell() const;

    QString fileName_;
    LocalClock clock_;
    QString cacheFolder_;
    std::unique_ptr<SummaryLogFollower> follower_;
    std::function<void()> changed_;
    std::jthread loading_;
    bool loadingNow_ = false;
    QString loadError_;
};
