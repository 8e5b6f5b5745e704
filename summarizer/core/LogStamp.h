#pragma once

#include <array>

// The date and time of a log line, as the characters the line carries;
// the report copies them without reading them.
struct LogStamp {
    std::array<char, 10> date{};
    std::array<char, 8> time{};
};
