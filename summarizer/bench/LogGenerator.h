#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes a log as the logging program would over a year: a reading every
// 10.5 s on average, from 01.01.2005, temperatures wandering between -30 and
// 40 with an occasional jump, lines ended by CR LF. Always the same log for
// the same count.
class LogGenerator {
public:
    // Appends the next line to out.
    void AppendLine(std::string& out);

private:
    uint32_t Random();

    uint64_t tenthsOfSeconds_ = 0;
    int temperature_ = 18;
    uint32_t state_ = 20050314;
};
