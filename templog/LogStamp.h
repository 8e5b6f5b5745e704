#pragma once

#include "LogLayout.h"

#include <array>
#include <cstdint>
#include <optional>

// The date and time of a log line, as the characters the line carries (the
// report copies them without reading them), and the instant they read as.
struct LogStamp {
    std::array<char, LogLayout::DateLength> date{};
    std::array<char, LogLayout::TimeLength> time{};
    // Seconds of the local clock from 01.01.1970 00:00:00 (StampReader);
    // nothing when the characters are no valid date and time.
    std::optional<int64_t> local;
};
