#pragma once

#include "LogAppender.h"
#include "LogClaim.h"
#include "LogLayout.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class Clock;

// How one append to the temperature log ended.
struct LogAppendResult {
    using Status = LogAppender::Status;

    Status status = Status::Written;
    QString errorText;  // for the standard error display; empty when written

    bool Written() const { return status == Status::Written; }
};

// Appends readings to the temperature log through the log library's
// appender, waiting on the program's clock. Whether a missing log is created
// is the program's choice: the window never creates it (the user creates it
// to switch logging on). The summarizer reads the same file, and each
// program takes the log's lock for one append or to note its length; a
// reading that meets another program's lock is retried for a short while
// rather than lost.
class TemperatureLog {
public:
    using WhenMissing = LogAppender::WhenMissing;

    // The name in UTF-8, relative: the log lives in the working directory.
    static constexpr const char* FileName = LogLayout::FileName.data();

    // The other program holds the lock only for one load, a few ms; the
    // budget stays well under a second because the window waits meanwhile.
    static constexpr uint32_t LockRetryIntervalMs = 20;
    static constexpr uint32_t LockRetryBudgetMs = 300;

    static inline const QString FileNotFoundText = QString::fromUtf8(LogAppender::FileNotFoundText);
    static inline const QString AccessDeniedText = QString::fromUtf8(LogAppender::AccessDeniedText);
    static inline const QString NotAFileText = QString::fromUtf8(LogAppender::NotAFileText);
    static inline const QString InUseText = QString::fromUtf8(LogAppender::InUseText);
    static inline const QString DiskFullText = QString::fromUtf8(LogAppender::DiskFullText);
    static inline const QString IoErrorText = QString::fromUtf8(LogAppender::IoErrorText);  // %1: error number

    // path: the log; empty means FileName in the working directory.
    explicit TemperatureLog(Clock& clock, std::string path = {}, WhenMissing whenMissing = WhenMissing::LoggingOff);

    // The log named FileName in directory (empty: the working directory).
    static std::string PathIn(const std::string& directory);

    // Appends line (bytes, CR LF included) whole or not at all, waiting up to
    // lockBudgetMs for another program's lock.
    LogAppendResult Append(const QByteArray& line, uint32_t lockBudgetMs = LockRetryBudgetMs);

    // Makes this program the log's one writer, as program on port: the claim
    // is taken now when the log is there, else when a line is first written
    // to it, and again on a log made anew. Refused (ClaimedElsewhere, the text
    // naming the other logger) while another logger writes the log.
    LogAppendResult Claim(LogClaim::Program program, int port);
    // No longer a writer: another logger may take the log.
    void Unclaim();
    bool Claimed() const { return claim_.Held(); }

    // Logging is off or cannot work until the user acts (the file is missing,
    // refused or not a file), as opposed to a failure that passes by itself.
    static bool LoggingOff(LogAppendResult::Status status) { return LogAppender::LoggingOff(status); }

    // The path the log is opened by.
    const std::string& Path() const { return appender_.Path(); }
    // The same, whole, for messages.
    std::string AbsolutePath() const { return appender_.AbsolutePath(); }
    WhenMissing Missing() const { return appender_.Missing(); }

private:
    struct Writer {
        LogClaim::Program program;
        int port;
    };
    // The claim on the file now at the path, for the writer there is.
    LogAppendResult KeepClaim();

    Clock& clock_;
    LogAppender appender_;
    std::optional<Writer> writer_;
    LogClaim claim_;
};
