#include "LocalTimeText.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr int64_t SecondsPerMinute = 60;
constexpr int64_t MinutesPerHour = 60;

}  // namespace

std::optional<std::string> LocalTimeText::Text(const LogStamp& stamp)
{
    const std::optional<int64_t>& local = stamp.local;
    if (!local) {
        return std::nullopt;
    }
    const int64_t instant = clock_.Instant(*local, lastInstant_.value_or(std::numeric_limits<int64_t>::min()));
    lastInstant_ = instant;
    const int64_t offsetMinutes = (*local - instant) / SecondsPerMinute;
    const int64_t absolute = std::llabs(offsetMinutes);
    const auto& d = stamp.date;  // dd.MM.yyyy
    const auto& t = stamp.time;  // HH:mm:ss
    std::array<char, 32> text{};
    const int length = std::snprintf(text.data(), text.size(), "%c%c%c%c-%c%c-%c%cT%c%c:%c%c:%c%c%c%02lld:%02lld", d[6],
                                     d[7], d[8], d[9], d[3], d[4], d[0], d[1], t[0], t[1], t[3], t[4], t[6], t[7],
                                     offsetMinutes < 0 ? '-' : '+', static_cast<long long>(absolute / MinutesPerHour),
                                     static_cast<long long>(absolute % MinutesPerHour));
    return std::string(text.data(), static_cast<size_t>(length));
}
