#pragma once

#include "ChartLogFollower.h"
#include "LocalClock.h"
#include "LogSource.h"

#include <QString>

// A log followed by the chart's follower, on the Qt thread.
class FollowedLog : public LogSource {
public:
    FollowedLog(const QString& fileName, const LocalClock& clock);

    std::string Name() const override;
    const ChartLog* Log() const override { return follower_.Log(); }
    std::optional<std::string> Error() const override;
    void SetChanged(std::function<void()> changed) override;

private:
    ChartLogFollower follower_;
    std::function<void()> changed_;
};
