#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

// A date, or a date and time, given on the command line (--from, --to), as a
// time of the local clock in seconds from 01.01.1970 00:00:00 of that clock.
// Taken in the log's own form, "14.03.2005", "14.03.2005 12:30" or
// "14.03.2005 12:30:05", or in ISO form, "2005-03-14", "2005-03-14 12:30" or
// "2005-03-14T12:30:05".
struct DateArgument {
    int64_t localSeconds = 0;
    bool hasTime = false;  // a date alone means its whole day

    static std::optional<DateArgument> Parse(QStringView text);
    // Where a stretch from this date ends: its day's end for a date alone.
    int64_t EndSeconds() const;
};
