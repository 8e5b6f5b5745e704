#pragma once

#include "TenMinuteAverager.h"

#include <cstdint>

// Where a LogFollower stood after a read, for a follower started later to go
// on from there without reading the lines before: the log's file, the end of
// its last complete line, hashes of the log's first bytes and of those just
// before that end (what tells the same log, grown, from one cut, replaced or
// edited), the lines read and the averager's state there.
struct FollowerPoint {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t offset = 0;     // the end of the last complete line read
    uint64_t lines = 0;      // the lines before offset
    uint64_t headHash = 0;   // ContentHash of bytes [0, min(HeadSpan, offset))
    uint64_t checkFrom = 0;  // offset less at most CheckSpan
    uint64_t checkHash = 0;  // ContentHash of bytes [checkFrom, offset)
    TenMinuteAverager::State averager;

    // The bytes hashed, as averlin-report's state does.
    static constexpr uint64_t HeadSpan = 4096;
    static constexpr uint64_t CheckSpan = 4096;
};
