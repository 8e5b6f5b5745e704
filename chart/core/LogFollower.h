#pragma once

#include "ChartLog.h"
#include "LocalClock.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

// A log read whole, and where reading stopped: what a first load hands to
// the follower, possibly from another thread.
struct LoadedLog {
    std::unique_ptr<ChartLog> log;
    uint64_t offset = 0;
    std::optional<QString> error;  // the log could not be read (to its end)
    // The file read, to notice when another takes its name.
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Keeps a chart's log up to date with the file: reads only the bytes added
// since, when the file system reports a change or, failing that, at a slow
// poll. The lock is held only while the log's length is noted (the report
// routine's own reading), so that the logging program never waits longer
// than that. A log that was cut or replaced is read again whole.
class LogFollower : public QObject {
    Q_OBJECT

public:
    // Slow enough to cost nothing; a change the file system did not report
    // shows within it, well inside the logger's 10.5 s cycle.
    static constexpr std::chrono::milliseconds kPollInterval{2000};

    LogFollower(QString fileName, LocalClock clock, QObject* parent = nullptr);

    // The whole log; safe on any thread.
    static LoadedLog Load(const QString& fileName, const LocalClock& clock);

    // Takes over a log loaded beforehand, and starts following the file.
    void Adopt(LoadedLog loaded);
    const ChartLog* Log() const { return log_.get(); }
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
    void Reload();
    void Watch();
    void SetError(std::optional<QString> error);

    QString fileName_;
    std::string localName_;
    LocalClock clock_;
    std::unique_ptr<ChartLog> log_;
    uint64_t offset_ = 0;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    std::optional<QString> error_;
    QFileSystemWatcher watcher_;
    QTimer poll_;
};
