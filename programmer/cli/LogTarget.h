#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <variant>

class QTemporaryDir;

// Where measure appends its readings, made ready before the first one. The
// log writer is the core's (same line, same lock, same wait for a reader);
// it takes the folder of a file named История.txt, so a log under any other
// name is reached through a link of that name in a private folder of this
// run. The same folder gives the session a place with no log at all: the
// run writes the readings itself, so that none is left waiting at its end.
class LogTarget {
public:
    // file: --log, created when missing. None: История.txt in the working
    // directory, which is never created (as in the window). An error text
    // when the log cannot be written or created.
    static std::variant<LogTarget, QString> Prepare(const std::optional<QString>& file);

    LogTarget(LogTarget&&) noexcept;
    LogTarget& operator=(LogTarget&&) noexcept;
    ~LogTarget();

    // For the run's log writer; empty: the working directory.
    const std::string& Directory() const { return directory_; }
    // For the session's own writer: a folder that holds no log.
    std::string SessionDirectory() const;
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

    std::string directory_;
    QString path_;
    bool create_ = false;
    bool present_ = false;
    std::unique_ptr<QTemporaryDir> privateFolder_;
};
