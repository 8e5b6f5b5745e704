#pragma once

#include <cstdint>
#include <string>

// The line a log stops at (a temperature field that is no integer): the
// report, the chart, the web page and the followers stop there too.
struct BadLine {
    uint64_t line = 0;   // counted from 1
    std::string reason;  // the report's own text, UTF-8

    bool operator==(const BadLine&) const = default;
};
