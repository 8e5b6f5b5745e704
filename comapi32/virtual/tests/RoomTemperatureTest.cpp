#include "RoomTemperature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using comvirt::RoomTemperature;

namespace {

constexpr uint32_t SecondMs = 1000;
constexpr uint32_t HourMs = 3600 * SecondMs;
// A demo viewer sees a reading about every ten seconds.
constexpr uint32_t ReadingEveryMs = 10 * SecondMs;

TEST(RoomTemperature, SameTimeSameReading)
{
    const RoomTemperature a;
    const RoomTemperature b;
    for (uint32_t t = 0; t < HourMs; t += 7777)
        EXPECT_EQ(a(t), b(t)) << t;
}

// Over a day of readings: close to the base, with the digits changing now
// and then, and some jumps of several degrees that do not last.
TEST(RoomTemperature, DriftsAndJumpsNowAndThen)
{
    const double base = 21.0;
    const RoomTemperature room(base);
    int changes = 0;
    int jumpReadings = 0;
    int previous = room(0);
    for (uint32_t t = 0; t < 24 * HourMs; t += ReadingEveryMs) {
        const int reading = room(t);
        EXPECT_LE(std::abs(reading - base), 9) << t;
        if (std::abs(reading - base) >= 4)
            ++jumpReadings;
        if (reading != previous)
            ++changes;
        previous = reading;
    }
    const int readings = 24 * HourMs / ReadingEveryMs;
    EXPECT_GT(changes, 24) << "the digits change more than once an hour";
    EXPECT_GT(jumpReadings, 0);
    EXPECT_LT(jumpReadings, readings / 20) << "jumps are short";
}

TEST(RoomTemperature, ClampsToTheChipsRange)
{
    EXPECT_EQ(RoomTemperature(500.0)(0), 127);
    EXPECT_EQ(RoomTemperature(-500.0)(0), -128);
}

}  // namespace
