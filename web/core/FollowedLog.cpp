#include "FollowedLog.h"

FollowedLog::FollowedLog(const QString& fileName, const LocalClock& clock) : follower_(fileName, clock)
{
    follower_.Adopt(LogFollower::Load(fileName, clock));
    const auto tell = [this] {
        if (changed_) {
            changed_();
        }
    };
    QObject::connect(&follower_, &LogFollower::Grew, tell);
    QObject::connect(&follower_, &LogFollower::Reloaded, tell);
    QObject::connect(&follower_, &LogFollower::ErrorChanged, tell);
}

std::string FollowedLog::Name() const
{
    return follower_.FileName().toStdString();
}

std::optional<std::string> FollowedLog::Error() const
{
    if (const std::optional<QString>& error = follower_.Error()) {
        return error->toStdString();
    }
    return std::nullopt;
}

void FollowedLog::SetChanged(std::function<void()> changed)
{
    changed_ = std::move(changed);
}
