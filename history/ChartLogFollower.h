#pragma once

#include "LocalClock.h"
#include "LogTail.h"
#include "LogTimeline.h"
#include "LogWatch.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// A log read whole, and where reading stopped: what a first load hands to
// the follower, possibly from another thread.
struct LoadedLog {
    std::unique_ptr<LogTimeline> log;
    std::optional<LogTail> tail;
    std::optional<QString> error;  // the log could not be read (to its end)
};

// Keeps a chart's log up to date with the file: the log library's tail reads
// only the bytes added since, when the file system reports a change or,
// failing that, at a slow poll, holding the lock only while the log's length
// is noted. A log that was cut or replaced is read again whole.
class ChartLogFollower : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds PollInterval = LogWatch::PollInterval;

    ChartLogFollower(QString fileName, LocalClock clock, QObject* parent = nullptr);

    // The whole log; safe on any thread.
    static LoadedLog Load(const QString& fileName, const LocalClock& clock);

    // Takes over a log loaded beforehand, and starts following the file.
    void Adopt(LoadedLog loaded);
    const LogTimeline* Log() const { return log_.get(); }
    const QString& FileName() const { return fileName_; }
    // Why the file could not be read last time, if it could not.
    const std::optional<QString>& Error() const { return error_; }

    // Reads what the log gained since the last read.
    void ReadNew();

signals:
    // New lines were added at the end of Log().
    void Grew();
    // Log() was read again from the start: another object.
    void Reloaded();
    // Error() changed.
    void ErrorChanged();

private:
    void ReadNewLines();
    void SetError(std::optional<QString> error);

    QString fileName_;
    LocalClock clock_;
    LogTail tail_;
    std::unique_ptr<LogTimeline> log_;
    std::optional<QString> error_;
    LogWatch watch_;
};
