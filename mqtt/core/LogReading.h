#pragma once

#include "LogStamp.h"

#include <cstdint>

// One reading of the log as the follower hands it over: its line, counted
// from 1, its stamp as the line carries it (the local clock) and its
// temperature in whole degrees.
struct LogReading {
    uint64_t line = 0;
    LogStamp stamp;
    int temperature = 0;
};
