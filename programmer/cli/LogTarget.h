#pragma once

#include "TemperatureLog.h"

#include <QString>

#include <optional>
#include <string>
#include <variant>

// Where measure appends its readings, checked before the first one. The
// session's own log writer appends them (same line, same lock, same wait for
// a reader), configured with the path and what a missing log means.
class LogTarget {
public:
    // file: --log, created when missing. None: История.txt in the working
    // directory, which is never created (as in the window). An error text
    // when the log cannot be written or created.
    static std::variant<LogTarget, QString> Prepare(const std::optional<QString>& file);

    // For the session's log writer: the log's path, and what a missing log
    // means.
    std::string LogPath() const;
    TemperatureLog::WhenMissing Missing() const
    {
        return create_ ? TemperatureLog::WhenMissing::Create : TemperatureLog::WhenMissing::LoggingOff;
    }
    // The log as the user named it, for messages.
    const QString& Path() const { return path_; }
    // A missing log means logging is off (no --log was given); else it is
    // created again when it goes missing during the run.
    bool MissingIsOff() const { return !create_; }
    // The log was there, or was made, when the run started.
    bool Present() const { return present_; }

    // --log only: makes the log again after it went missing; an error text
    // when it cannot.
    std::optional<QString> Recreate() const;

private:
    LogTarget() = default;

    QString path_;
    bool create_ = false;
    bool present_ = false;
};
