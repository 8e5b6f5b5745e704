#include "LogGenerator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint64_t StepTenths = 105;  // 3 million readings a year
constexpr int Coldest = -30;
constexpr int Warmest = 40;
constexpr uint32_t JumpOneIn = 500;
constexpr int Jump = 12;

}  // namespace

uint32_t LogGenerator::Random()
{
    // xorshift32: fast, and the same sequence everywhere.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

void LogGenerator::AppendLine(std::string& out)
{
    using namespace std::chrono;
    const sys_seconds now = sys_days(year(2005) / January / 1) + seconds(tenthsOfSeconds_ / 10);
    const year_month_day date(floor<days>(now));
    const hh_mm_ss<seconds> time(now - floor<days>(now));
    tenthsOfSeconds_ += StepTenths;

    temperature_ += static_cast<int>(Random() % 3) - 1;
    temperature_ = std::min(std::max(temperature_, Coldest), Warmest);
    int shown = temperature_;
    if (Random() % JumpOneIn == 0) {
        shown += (Random() % 2 == 0) ? Jump : -Jump;
    }
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%02u.%02u.%04d %02ld:%02ld:%02ld %s%02d\r\n",
                                     static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                                     static_cast<int>(date.year()), static_cast<long>(time.hours().count()),
                                     static_cast<long>(time.minutes().count()),
                                     static_cast<long>(time.seconds().count()), shown < 0 ? "-" : "", std::abs(shown));
    out.append(line, static_cast<size_t>(length));
}
