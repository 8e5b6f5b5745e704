/*
 * Passes each stamp's instant on as the lower bound for the next, so stamps must come in the order
 * of the log.
 */
#include "LocalTimeText.h"

#include "TimeText.h"

#include <limits>

std::optional<std::string> LocalTimeText::Text(const LogStamp& stamp)
{
    const std::optional<int64_t>& local = stamp.local;
    if (!local) {
        return std::nullopt;
    }
    const int64_t instant = clock_.Instant(*local, lastInstant_.value_or(std::numeric_limits<int64_t>::min()));
    lastInstant_ = instant;
    return TimeText::Iso(*local, instant);
}
