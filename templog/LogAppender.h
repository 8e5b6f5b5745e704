#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The file side of appending a reading to the log: the log opened without
// blocking (a FIFO in its place must not hang the writer), refused unless it
// is a regular file, locked exclusively for the one append (readers take the
// same lock only to note the length), and the line written whole or not at
// all. Whether a missing log is created is the program's choice: the window
// never creates it (a missing log means logging is off), the command line's
// --log does.
class LogAppender {
public:
    enum class WhenMissing {
        LoggingOff,  // a missing log is reported, and not created
        Create,      // created, readable by all, as the window's users' logs are
    };

    // How one append ended.
    // ClaimedElsewhere is never an append's own: the writer was refused the
    // log's claim (LogClaim) before it appended.
    enum class Status { Written, FileNotFound, AccessDenied, NotAFile, InUse, DiskFull, IoError, ClaimedElsewhere };

    struct Outcome {
        Status status = Status::Written;
        int errorNumber = 0;  // the system's, for IoError

        bool Written() const { return status == Status::Written; }
    };

    // The texts of the standard error display, UTF-8.
    static constexpr std::string_view FileNotFoundText = "File not found";
    static constexpr std::string_view AccessDeniedText = "Access denied";
    static constexpr std::string_view NotAFileText = "The temperature log is not a regular file";
    static constexpr std::string_view InUseText = "The temperature log is in use by another program";
    // Without the holder's details, which the claim's refusal gives.
    static constexpr std::string_view ClaimedElsewhereText = "The temperature log is being written by another program";
    static constexpr std::string_view DiskFullText = "Disk full";
    static constexpr std::string_view IoErrorText = "I/O error %1";  // %1: system error number

    // A new log's permissions, before the umask.
    static constexpr unsigned NewLogMode = 0644;

    // path: relative to the working directory, or absolute.
    LogAppender(std::string path, WhenMissing whenMissing);

    // Appends line (its bytes, line end included) whole or not at all. While
    // another program holds the lock, waitForLock is asked whether to try
    // again (it waits meanwhile, on whatever clock the caller keeps); false
    // gives up with InUse.
    Outcome Append(std::string_view line, const std::function<bool()>& waitForLock) const;

    // The text for the standard error display; empty when written.
    static std::string ErrorText(const Outcome& outcome);
    // Logging is off or cannot work until the user acts (the file is missing,
    // refused or not a file), as opposed to a failure that passes by itself.
    static bool LoggingOff(Status status);

    const std::string& Path() const { return path_; }
    WhenMissing Missing() const { return whenMissing_; }
    // The path, whole, for messages.
    std::string AbsolutePath() const;

private:
    std::string path_;
    WhenMissing whenMissing_;
};
