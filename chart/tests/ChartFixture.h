#pragma once

// The small log the view, statistics and window tests share: ten readings a
// minute and a half long, an hour without any, then six more, and its
// numbers worked out by hand.

#include <string>

namespace fixture {

inline const std::string FixtureLog =
    "14.03.2005 12:00:00 20\r\n"  // t = 0
    "14.03.2005 12:00:10 21\r\n"
    "14.03.2005 12:00:20 22\r\n"
    "14.03.2005 12:00:30 24\r\n"
    "14.03.2005 12:00:40 23\r\n"
    "14.03.2005 12:00:50 22\r\n"
    "14.03.2005 12:01:00 21\r\n"
    "14.03.2005 12:01:10 20\r\n"
    "14.03.2005 12:01:20 19\r\n"
    "14.03.2005 12:01:30 18\r\n"  // t = 90, then no reading for 3510 s
    "14.03.2005 13:00:00 10\r\n"  // t = 3600
    "14.03.2005 13:00:10 12\r\n"
    "14.03.2005 13:00:20 -05\r\n"  // a jump the averages hold back
    "14.03.2005 13:00:30 11\r\n"
    "14.03.2005 13:00:40 13\r\n"
    "14.03.2005 13:00:50 12\r\n";  // t = 3650

constexpr double FirstPartEnd = 90.0;
constexpr double SecondPartStart = 3600.0;
constexpr double End = 3650.0;
constexpr size_t ReadingCount = 16;

}  // namespace fixture
