#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <variant>

class QTemporaryDir;

// Where measure appends its readings, made ready before the first one. The
// log writer is the session's own (same line, same lock); it takes the
// folder of a file named История.txt. A log under any other name is reached
// through a link of that name in a private folder of this run.
class LogTarget {
public:
    // file: --log, created when missing. None: История.txt in the working
    // directory, which is never created (as in the window).
    // An error text when the log is there but cannot be written, or cannot
    // be created.
    static std::variant<LogTarget, QString> Prepare(const std::optional<QString>& file);

    LogTarget(LogTarget&&) noexcept;
    LogTarget& operator=(LogTarget&&) noexcept;
    ~LogTarget();

    // For the session; empty: the working directory.
    const std::string& Directory() const { return directory_; }
    // The log as the user named it, for messages.
    const QString& Path() const { return path_; }
    // A missing log means logging is off, not a failure: no --log was given.
    bool MissingIsOff() const { return missingIsOff_; }
    // The log was there when the run started.
    bool Present() const { return present_; }

private:
    LogTarget() = default;

    std::string directory_;
    QString path_;
    bool missingIsOff_ = false;
    bool present_ = false;
    std::unique_ptr<QTemporaryDir> linkFolder_;
};
