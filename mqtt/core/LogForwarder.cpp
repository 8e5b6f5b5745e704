/*
 * Stands between the follower and the publisher: a read of the log calls back into Restarted,
 * Record and Window here, which note the latest reading and window and pass them on. ReadNew then
 * closes the read with EndRead, says errors and decides whether to save. Start runs first, since
 * it may set the follower going from a kept point.
 */
#include "LogForwarder.h"

#include "FollowState.h"

#include <utility>

LogForwarder::LogForwarder(std::string path, ReadingPublisher& publisher, std::optional<StateFile> state, Say say)
    : follower_(std::move(path)), publisher_(publisher), state_(std::move(state)), say_(std::move(say))
{
}

void LogForwarder::Start()
{
    const std::optional<FollowState> kept =
        state_ ? FollowState::Load(state_->file, state_->version, state_->clock) : std::nullopt;
    if (kept && follower_.GoOn(kept->point)) {
        // As if the lines before had been read: their latest reading and window.
        Restarted();
        // After Restarted, which clears both; handed over the other way round they would be lost
        // to the next Save.
        if (kept->latestReading) {
            Record(*kept->latestReading);
        }
        if (kept->latestWindow) {
            Window(*kept->latestWindow);
        }
    }
    ReadNew();
    Save();
}

void LogForwarder::ReadNew()
{
    const FollowedLines lines = follower_.ReadNew(*this);
    publisher_.EndRead();
    if (lines.badLine) {
        say_("Line " + std::to_string(lines.badLine->line) + " of \"" + follower_.Path()
             + "\": " + lines.badLine->reason);
    }
    // An error that lasts is said once; when it clears nothing is said, but the same one coming
    // back is said anew.
    if (lines.error != error_) {
        error_ = lines.error;
        if (error_) {
            say_(*error_);
        }
    }
    if (lines.restarted || lines.badLine || readsSinceSave_ >= ReadingsBetweenSaves) {
        Save();
    }
}

void LogForwarder::Save()
{
    if (!state_) {
        return;
    }
    readsSinceSave_ = 0;
    const std::optional<FollowerPoint> point = follower_.Point();
    if (!point) {
        FollowState::Remove(state_->file);
        return;
    }
    FollowState{state_->version, state_->clock, *point, latestReading_, latestWindow_}.Save(state_->file);
}

void LogForwarder::Restarted()
{
    latestReading_.reset();
    latestWindow_.reset();
    publisher_.Restarted();
}

void LogForwarder::Record(const FollowedRecord& record)
{
    latestReading_ = record;
    ++readsSinceSave_;
    publisher_.Record(record);
}

void LogForwarder::Window(const WindowAverage& window)
{
    latestWindow_ = window;
    publisher_.Window(window);
}
