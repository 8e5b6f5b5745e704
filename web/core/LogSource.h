#pragma once

#include "ChartLog.h"

#include <functional>
#include <optional>
#include <string>

// Where the page's readings come from: one followed log. The web core reads
// the log through these few calls only, on the thread that follows it, so
// that the follower behind them can change without the core noticing.
class LogSource {
public:
    virtual ~LogSource() = default;

    // The file as it was named on the command line.
    virtual std::string Name() const = 0;
    // The log as read so far; nothing before the first read.
    virtual const ChartLog* Log() const = 0;
    // Why the file could not be read (missing, unreadable, not a file) last
    // time; nothing when it was read.
    virtual std::optional<std::string> Error() const = 0;
    // Called on the following thread whenever the log grew, was read again
    // or its error changed.
    virtual void SetChanged(std::function<void()> changed) = 0;
};
