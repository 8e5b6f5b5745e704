#pragma once

#include "LocalClock.h"

#include <cstdint>
#include <string>

// An instant as ISO 8601 with the local clock's offset at that instant:
// "2005-03-14T12:30:05+03:00", as a browser or a spreadsheet reads it.
class IsoTime {
public:
    static std::string Format(const LocalClock& clock, int64_t instant);
    // The same as the log writes it: "14.03.2005 12:30:05".
    static std::string LogStyle(const LocalClock& clock, int64_t instant);
};
