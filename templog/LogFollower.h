#pragma once

#include "LogParser.h"
#include "LogStamp.h"
#include "LogTail.h"
#include "RecordSink.h"
#include "TenMinuteAverager.h"
#include "WindowAverage.h"
#include "WindowSink.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One reading of the log, as the follower hands it back.
struct FollowedRecord {
    uint64_t line = 0;  // counted from 1
    LogStamp stamp;     // its characters, and its local time if they read as one
    int temperature = 0;
};

// The line the log stops at: the report and the chart stop there too.
struct BadLine {
    uint64_t line = 0;   // counted from 1
    std::string reason;  // the report's own text, UTF-8

    bool operator==(const BadLine&) const = default;
};

// What one ReadNew found.
struct FollowedLines {
    // The log was cut or replaced (or came back, or this is the first read):
    // what was handed back before is void, and records start again at line 1.
    bool restarted = false;
    // The complete lines added, in log order.
    std::vector<FollowedRecord> records;
    // Ten-minute windows that became final, as in the report, in log order.
    std::vector<WindowAverage> windows;
    // The bad line, in the read that reached it.
    std::optional<BadLine> badLine;
    // Why the log could not be read (missing, not a regular file, unreadable),
    // UTF-8 and naming its full path; nothing once it reads again.
    std::optional<std::string> error;
};

// Follows a log as the logging program appends to it, with the parser the
// report and the chart read it with. Plain C++: whatever notices a change (a
// file system watch, a timer) just calls ReadNew.
//
//   LogFollower follower("/var/lib/tervalo/История.txt");
//   FollowedLines lines = follower.ReadNew();   // the whole log, restarted
//   ...
//   lines = follower.ReadNew();                 // only what came since
//
// - Only new bytes are read, and the log's lock is held only while its
//   length is noted (LogTail), so the logger never waits on a follower.
// - Only complete lines are handed back: a line still being written waits
//   for its line end (CR LF, CR or LF).
// - A bad line (a temperature field that is no integer) stops the log, as
//   in the report: the lines before it are handed back, then badLine, and
//   nothing after it until the log restarts.
// - A log cut shorter or replaced by another file is read again from the
//   start (restarted). A missing or unreadable log is reported in error on
//   every read; when it reappears it is read whole, restarted.
class LogFollower : private RecordSink, private WindowSink {
public:
    // path: relative to the working directory or absolute.
    explicit LogFollower(std::string path);
    LogFollower(const LogFollower&) = delete;
    LogFollower& operator=(const LogFollower&) = delete;
    ~LogFollower() override;

    // Reads what the log gained since the last call.
    FollowedLines ReadNew();

    const std::string& Path() const { return tail_.Path(); }
    // The bad line the log stopped at, if it did.
    const std::optional<BadLine>& Stopped() const { return badLine_; }

private:
    // The first window's filter starts from this value, as the report's
    // first run does.
    static constexpr int FirstLastAccepted = 0;

    void Records(std::span<const LogRecord> records) override;
    void WindowClosed(const WindowAverage& window) override;
    void Restart();
    bool Feed(std::string_view piece);

    LogTail tail_;
    std::unique_ptr<TenMinuteAverager> averager_;
    std::unique_ptr<LogParser> parser_;
    StampReader stamps_;
    uint64_t lines_ = 0;
    std::optional<BadLine> badLine_;
    // Where the records and windows of the current read go.
    FollowedLines* out_ = nullptr;
};
