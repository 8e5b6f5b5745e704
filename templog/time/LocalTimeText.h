#pragma once

#include "LocalClock.h"
#include "LogStamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// A log stamp in ISO 8601 with the local offset in force then:
// "14.03.2005 12:30:05" in Moscow is "2005-03-14T12:30:05+03:00". The offset
// follows the zone's daylight saving changes as the chart reads them: in
// the hour that comes twice, a stamp goes to the earlier instant unless that
// lies before the stamp read last.
class LocalTimeText {
public:
    explicit LocalTimeText(LocalClock clock = LocalClock()) : clock_(std::move(clock)) {}

    // Nothing when the stamp's characters are no date and time (no local).
    std::optional<std::string> Text(const LogStamp& stamp);
    // The instant of the last stamp read, in seconds since the epoch (UTC).
    std::optional<int64_t> LastInstant() const { return lastInstant_; }

private:
    LocalClock clock_;
    std::optional<int64_t> lastInstant_;
};
