#include "LogFollower.h"

#include "LogFile.h"

#include <cstring>
#include <utility>

LogFollower::LogFollower(std::string path) : tail_(std::move(path))
{
    Restart();
}

LogFollower::~LogFollower() = default;

void LogFollower::Restart()
{
    WindowSink* windows = this;
    RecordSink* records = this;
    averager_ = std::make_unique<TenMinuteAverager>(FirstLastAccepted, windows);
    parser_ = std::make_unique<LogParser>(*averager_, records);
    stamps_ = StampReader();
    lines_ = 0;
    lineBase_ = 0;
    badLine_.reset();
    if (sink_ != nullptr) {
        sink_->Restarted();
    }
}

FollowedLines LogFollower::ReadNew(FollowSink& sink)
{
    FollowedLines lines;
    sink_ = &sink;
    newBadLine_ = false;
    const LogTail::Outcome outcome =
        tail_.ReadNew([this](std::string_view piece) { return Feed(piece); }, [this](uint64_t) { Restart(); });
    sink_ = nullptr;
    read_ = true;
    failed_ = outcome.error.has_value();
    lines.restarted = outcome.restarted;
    if (newBadLine_) {
        lines.badLine = badLine_;
    }
    if (outcome.error) {
        lines.error = outcome.error->text;
    }
    return lines;
}

bool LogFollower::Feed(std::string_view piece)
{
    if (badLine_) {
        return true;  // the log stops at its bad line; the rest is not read
    }
    // Never finished: a last line without its line end is still being written.
    if (!parser_->Feed(piece)) {
        badLine_ = BadLine{lineBase_ + parser_->Error()->line, parser_->Error()->text};
        newBadLine_ = true;
    }
    return true;
}

void LogFollower::Records(std::span<const LogRecord> records)
{
    FollowedRecord followed;
    for (const LogRecord& record : records) {
        followed.line = ++lines_;
        std::memcpy(followed.stamp.date.data(), record.line + LogLayout::DateColumn, followed.stamp.date.size());
        std::memcpy(followed.stamp.time.data(), record.line + LogLayout::TimeColumn, followed.stamp.time.size());
        followed.stamp.local = stamps_.Read(record.line);
        followed.temperature = record.temperature;
        sink_->Record(followed);
    }
}

void LogFollower::WindowClosed(const WindowAverage& window)
{
    sink_->Window(window);
}

std::optional<FollowerPoint> LogFollower::Point() const
{
    if (!read_ || failed_ || badLine_) {
        return std::nullopt;
    }
    NotedLog log;
    if (OpenNotedLog(Path(), log) || log.device != tail_.Device() || log.inode != tail_.Inode()) {
        return std::nullopt;
    }
    const std::optional<LogPoint> noted = LogPoint::Note(Path(), log, tail_.Offset() - parser_->PendingBytes());
    if (!noted) {
        return std::nullopt;
    }
    return FollowerPoint{*noted, lines_, averager_->Saved()};
}

bool LogFollower::GoOn(const FollowerPoint& point)
{
    const uint64_t offset = point.log.length;
    NotedLog log;
    // A follower's point checks the last TailSpan bytes before it, no more.
    if (read_ || point.log.checkFrom != LogPoint::TailFrom(offset) || (offset > 0 && point.lines == 0)
        || OpenNotedLog(Path(), log) || !point.log.Fits(Path(), log)) {
        return false;
    }
    // The point ends a line: what comes before it is a line end, or nothing.
    std::string before;
    if (offset > 0
        && (ReadNotedLog(Path(), log, offset - 1, offset, before) || before.size() != 1
            || (before[0] != '\r' && before[0] != '\n'))) {
        return false;
    }
    if (!averager_->Restore(point.averager)) {
        return false;
    }
    if (before == "\r") {
        parser_->GoOnAfterCr();
    }
    lines_ = point.lines;
    lineBase_ = point.lines;
    tail_.GoOnFrom(offset, log.device, log.inode);
    return true;
}
