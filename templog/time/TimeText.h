#pragma once

#include "LocalClock.h"

#include <cstdint>
#include <string>

// Times as the programs write them for others to read. The one place that
// spells ISO 8601: the web page's data, the broker's payloads and
// tervalo-cli --json all write their times here.
class TimeText {
public:
    // "2005-03-14T12:30:05+03:00": local, what the clock showed, with its
    // offset from UTC at that moment (local - instant), as a browser or a
    // spreadsheet reads it. A time the clock skipped keeps the offset it is
    // read with ("2005-03-27T02:30:00+01:00" in Berlin).
    static std::string Iso(int64_t localSeconds, int64_t instant);
    // An instant as the clock showed it, in ISO 8601 with that offset.
    static std::string Iso(const LocalClock& clock, int64_t instant);
    // The same as the log writes it: "14.03.2005 12:30:05".
    static std::string LogStyle(const LocalClock& clock, int64_t instant);
};
