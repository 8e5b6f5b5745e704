#include "FollowedLog.h"

FollowedLog::FollowedLog(const QString& fileName, const LocalClock& clock) : follower_(fileName, clock)
{
    follower_.Adopt(ChartLogFollower::Load(fileName, clock));
    const auto tell = [this] {
        if (changed_) {
            changed_();
        }
    };
    QObject::connect(&follower_, &ChartLogFollower::Grew, tell);
    QObject::connect(&follower_, &ChartLogFollower::Reloaded, tell);
    QObject::connect(&follower_, &ChartLogFollower::ErrorChanged, tell);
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
