#pragma once

#include "BadLine.h"
#include "FollowSink.h"
#include "FollowerPoint.h"
#include "LogParser.h"
#include "LogTail.h"
#include "RecordSink.h"
#include "TenMinuteAverager.h"
#include "WindowSink.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What one ReadNew found, beside what went to the sink.
struct FollowedLines {
    // The log was read from its start (sink.Restarted() was called).
    bool restarted = false;
    // The bad line, in the read that reached it.
    std::optional<BadLine> badLine;
    // Why the log could not be read (missing, not a regular file, unreadable),
    // UTF-8 and naming its full path; nothing once it reads again.
    std::optional<std::string> error;
};

// Follows a log as the logging program appends to it, with the parser the
// report and the chart read it with, handing each record and each final
// window to a sink as it reads them: a log of any length is followed in the
// memory of one line. Plain C++: whatever notices a change (a file system
// watch, a timer) just calls ReadNew.
//
//   LogFollower follower("/var/lib/tervalo/История.txt");
//   follower.ReadNew(sink);   // the whole log, restarted
//   ...
//   follower.ReadNew(sink);   // only what came since
//
// - Only new bytes are read, and the log's lock is held only while its
//   length is noted (LogTail), so the logger never waits on a follower.
// - Only complete lines are handed over: a line still being written waits
//   for its line end (CR LF, CR or LF).
// - A bad line (a temperature field that is no integer) stops the log, as
//   in the report: the lines before it are handed over, then badLine, and
//   nothing after it until the log restarts.
// - A log cut shorter or replaced by another file is read again from the
//   start (restarted). A missing or unreadable log is reported in error on
//   every read; when it reappears it is read whole, restarted.
// - Point() notes where the follower stands; a follower started later on the
//   same log goes on from there (GoOn), reading only the lines added since.
class LogFollower : private RecordSink, private WindowSink {
public:
    // path: relative to the working directory or absolute.
    explicit LogFollower(std::string path);
    LogFollower(const LogFollower&) = delete;
    LogFollower& operator=(const LogFollower&) = delete;
    ~LogFollower() override;

    // Reads what the log gained since the last call into sink.
    FollowedLines ReadNew(FollowSink& sink);

    // Where this follower stands, read back from the log's bytes; nothing
    // before a read, after a bad line or while the log cannot be read.
    std::optional<FollowerPoint> Point() const;
    // Before the first read: goes on from a point of this log, when the file
    // is the one noted, at least as long, and its bytes hash as noted at its
    // start and just before the point; the first read then is no restart.
    // False, and nothing changed, otherwise: the first read reads it whole.
    bool GoOn(const FollowerPoint& point);

    const std::string& Path() const { return tail_.Path(); }
    // The bad line the log stopped at, if it did.
    const std::optional<BadLine>& Stopped() const { return badLine_; }
    // The log's bytes read so far, counting those of a point gone on from.
    uint64_t Offset() const { return tail_.Offset(); }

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
    // The lines before the parser's first: those of a point gone on from.
    uint64_t lineBase_ = 0;
    std::optional<BadLine> badLine_;
    bool newBadLine_ = false;  // reached in the current read
    bool read_ = false;
    bool failed_ = false;  // the last read did not reach the log's end
    // Where the records and windows of the current read go.
    FollowSink* sink_ = nullptr;
};
