#include "LogFollower.h"

#include "ContentHash.h"
#include "LogFile.h"

#include <algorithm>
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
    FollowerPoint point;
    point.offset = tail_.Offset() - parser_->PendingBytes();
    point.lines = lines_;
    point.averager = averager_->Saved();
    NotedLog log;
    if (OpenNotedLog(Path(), log) || log.device != tail_.Device() || log.inode != tail_.Inode()
        || log.length < point.offset) {
        return std::nullopt;
    }
    point.device = log.device;
    point.inode = log.inode;
    point.checkFrom = point.offset - std::min(point.offset, FollowerPoint::CheckSpan);
    std::string head;
    std::string checked;
    if (ReadNotedLog(Path(), log, 0, std::min(point.offset, FollowerPoint::HeadSpan), head)
        || ReadNotedLog(Path(), log, point.checkFrom, point.offset, checked)) {
        return std::nullopt;
    }
    point.headHash = ContentHash(head);
    point.checkHash = ContentHash(checked);
    return point;
}

bool LogFollower::GoOn(const FollowerPoint& point)
{
    NotedLog log;
    if (read_ || point.checkFrom > point.offset || point.offset - point.checkFrom > FollowerPoint::CheckSpan
        || (point.offset > 0 && point.lines == 0) || OpenNotedLog(Path(), log) || log.device != point.device
        || log.inode != point.inode || log.length < point.offset) {
        return false;
    }
    std::string head;
    std::string checked;
    if (ReadNotedLog(Path(), log, 0, std::min(point.offset, FollowerPoint::HeadSpan), head)
        || ContentHash(head) != point.headHash || ReadNotedLog(Path(), log, point.checkFrom, point.offset, checked)
        || ContentHash(checked) != point.checkHash) {
        return false;
    }
    // The point ends a line: what comes before it is a line end, or nothing.
    const char before = checked.empty() ? '\n' : checked.back();
    if (point.offset > 0 && (checked.empty() || (before != '\r' && before != '\n'))) {
        return false;
    }
    if (!averager_->Restore(point.averager)) {
        return false;
    }
    if (before == '\r') {
        parser_->GoOnAfterCr();
    }
    lines_ = point.lines;
    lineBase_ = point.lines;
    tail_.GoOnFrom(point.offset, point.device, point.inode);
    return true;
}
