#pragma once

#include "LogPoint.h"
#include "TenMinuteAverager.h"

#include <cstdint>

// Where a LogFollower stood after a read, for a follower started later to go
// on from there without reading the lines before: the log up to the end of
// its last complete line (what tells the same log, grown, from one cut,
// replaced or edited), the lines read and the averager's state there.
struct FollowerPoint {
    LogPoint log;        // log.length: the end of the last complete line read
    uint64_t lines = 0;  // the lines before log.length
    TenMinuteAverager::State averager;
};
