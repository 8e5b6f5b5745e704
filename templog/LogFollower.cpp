#include "LogFollower.h"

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
    badLine_.reset();
}

FollowedLines LogFollower::ReadNew()
{
    FollowedLines lines;
    out_ = &lines;
    const LogTail::Outcome outcome =
        tail_.ReadNew([this](std::string_view piece) { return Feed(piece); }, [this](uint64_t) { Restart(); });
    out_ = nullptr;
    lines.restarted = outcome.restarted;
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
        badLine_ = BadLine{parser_->Error()->line, parser_->Error()->text};
        out_->badLine = badLine_;
    }
    return true;
}

void LogFollower::Records(std::span<const LogRecord> records)
{
    for (const LogRecord& record : records) {
        FollowedRecord& followed = out_->records.emplace_back();
        followed.line = ++lines_;
        std::memcpy(followed.stamp.date.data(), record.line + LogLayout::DateColumn, followed.stamp.date.size());
        std::memcpy(followed.stamp.time.data(), record.line + LogLayout::TimeColumn, followed.stamp.time.size());
        followed.stamp.local = stamps_.Read(record.line);
        followed.temperature = record.temperature;
    }
}

void LogFollower::WindowClosed(const WindowAverage& window)
{
    out_->windows.push_back(window);
}
