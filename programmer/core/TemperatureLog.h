#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

class Clock;

// How one append to the temperature log ended.
struct LogAppendResult {
    enum class Status { Written, FileNotFound, AccessDenied, NotAFile, InUse, DiskFull, IoError };

    Status status = Status::Written;
    QString errorText;  // for the standard error display; empty when written

    bool Written() const { return status == Status::Written; }
};

// Appends readings to the temperature log. The file is never created: the
// user creates it to switch logging on. The summarizer reads the same file,
// and each program takes an exclusive lock on it for one append or one load;
// a reading that meets the other program's lock is retried for a short while
// rather than lost.
class TemperatureLog {
public:
    // The name in UTF-8, relative: the log lives in the working directory.
    static constexpr char FileName[] = "История.txt";

    // The other program holds the lock only for one load, a few ms; the
    // budget stays well under a second because the window waits meanwhile.
    static constexpr uint32_t LockRetryIntervalMs = 20;
    static constexpr uint32_t LockRetryBudgetMs = 300;

    static inline const QString FileNotFoundText = QStringLiteral("File not found");
    static inline const QString AccessDeniedText = QStringLiteral("Access denied");
    static inline const QString NotAFileText = QStringLiteral("The temperature log is not a regular file");
    static inline const QString InUseText = QStringLiteral("The temperature log is in use by another program");
    static inline const QString DiskFullText = QStringLiteral("Disk full");
    static inline const QString IoErrorText = QStringLiteral("I/O error %1");  // %1: system error number

    // directory: where the log lives; empty means the working directory.
    explicit TemperatureLog(Clock& clock, std::string directory = {});

    // Appends line (bytes, CR LF included) whole or not at all, waiting up to
    // lockBudgetMs for another program's lock.
    LogAppendResult Append(const QByteArray& line, uint32_t lockBudgetMs = LockRetryBudgetMs);

    // Logging is off or cannot work until the user acts (the file is missing,
    // refused or not a file), as opposed to a failure that passes by itself.
    static bool LoggingOff(LogAppendResult::Status status);

    // The path the log is opened by.
    const std::string& Path() const { return path_; }
    // The same, whole, for messages.
    std::string AbsolutePath() const;

private:
    Clock& clock_;
    std::string path_;
};
