#pragma once

#include "LogStamp.h"
#include "WindowAverage.h"

#include <cstdint>

// One reading of the log, as the follower hands it over.
struct FollowedRecord {
    uint64_t line = 0;  // counted from 1
    LogStamp stamp;     // its characters, and its local time if they read as one
    int temperature = 0;
};

// Takes what a LogFollower reads, one record and one window at a time, so that
// following a log of any age holds none of it.
class FollowSink {
public:
    virtual ~FollowSink() = default;
    // The log is read from its start again (the first read, a log cut,
    // replaced or back): what was handed over before is void, and records
    // start again at line 1. Before the records of that read.
    virtual void Restarted() = 0;
    // Each complete line added, in log order; valid only during the call.
    virtual void Record(const FollowedRecord& record) = 0;
    // Each ten-minute window that became final, as in the report, in log order.
    virtual void Window(const WindowAverage& window) = 0;
};
