#include "LocalTimeText.h"

#include "StampReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

LogStamp Stamp(const char* line)
{
    LogStamp stamp;
    std::memcpy(stamp.date.data(), line, stamp.date.size());
    std::memcpy(stamp.time.data(), line + stamp.date.size() + 1, stamp.time.size());
    stamp.local = StampReader().Read(line);
    return stamp;
}

struct TimeCase {
    const char* name;
    const char* zone;
    // Stamps read in this order, and what each reads as.
    std::vector<std::pair<const char*, const char*>> stamps;
};

const TimeCase TimeCases[] = {
    {"MoscowWinterAndSummer",
     "Europe/Moscow",
     {{"14.03.2005 12:30:05", "2005-03-14T12:30:05+03:00"}, {"14.07.2005 12:30:05", "2005-07-14T12:30:05+04:00"}}},
    {"NewYork", "America/New_York", {{"01.01.2020 00:00:00", "2020-01-01T00:00:00-05:00"}}},
    {"Kolkata", "Asia/Kolkata", {{"31.12.2019 23:59:59", "2019-12-31T23:59:59+05:30"}}},
    {"Utc", "UTC", {{"29.02.2024 10:00:00", "2024-02-29T10:00:00+00:00"}}},
    // Far years, as far as a stamp's four digits go.
    {"FarYears",
     "Europe/Moscow",
     {{"01.01.2100 00:00:05", "2100-01-01T00:00:05+03:00"}, {"31.12.9999 23:59:50", "9999-12-31T23:59:50+03:00"}}},
    // Summer time goes on past 2037, to the last year a stamp can hold.
    {"BerlinFarSummers",
     "Europe/Berlin",
     {{"15.07.2040 12:00:00", "2040-07-15T12:00:00+02:00"},
      {"28.10.2040 02:30:00", "2040-10-28T02:30:00+02:00"},
      {"28.10.2040 02:10:00", "2040-10-28T02:10:00+01:00"},
      {"15.07.9999 12:00:00", "9999-07-15T12:00:00+02:00"},
      {"31.12.9999 23:59:59", "9999-12-31T23:59:59+01:00"}}},
    // The hour that comes twice: the second pass is read after the first.
    {"BerlinAutumn",
     "Europe/Berlin",
     {{"30.10.2005 02:50:00", "2005-10-30T02:50:00+02:00"},
      {"30.10.2005 02:10:00", "2005-10-30T02:10:00+01:00"},
      {"30.10.2005 02:50:00", "2005-10-30T02:50:00+01:00"},
      {"30.10.2005 03:00:00", "2005-10-30T03:00:00+01:00"}}},
    // The hour skipped in spring, as a clock not yet moved shows it.
    {"BerlinSpring",
     "Europe/Berlin",
     {{"27.03.2005 01:59:00", "2005-03-27T01:59:00+01:00"}, {"27.03.2005 02:30:00", "2005-03-27T02:30:00+01:00"}}},
};

class LocalTimeTextTest : public testing::TestWithParam<TimeCase> {};

TEST_P(LocalTimeTextTest, IsoWithOffset)
{
    const QTimeZone zone(GetParam().zone);
    if (!zone.isValid()) {
        // Qt for Windows without ICU knows a zone only by the names in its
        // table of the system's zones.
        GTEST_SKIP() << "the system's zones have no " << GetParam().zone;
    }
    LocalTimeText times{LocalClock(zone)};
    for (const auto& [stamp, expected] : GetParam().stamps) {
        EXPECT_EQ(times.Text(Stamp(stamp)).value_or("none"), expected) << stamp;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalTimeTextTest, testing::ValuesIn(TimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocalTimeText, StampThatIsNoDate)
{
    LocalTimeText times{LocalClock(QTimeZone("UTC"))};
    for (const char* stamp : {"32.01.2005 12:00:00", "14.03.2005 25:00:00", "xx.03.2005 12:00:00"}) {
        EXPECT_FALSE(times.Text(Stamp(stamp))) << stamp;
    }
}

}  // namespace
