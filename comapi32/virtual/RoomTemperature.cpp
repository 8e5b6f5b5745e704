#include "RoomTemperature.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace comvirt {

namespace {

constexpr uint32_t MsPerSecond = 1000;
constexpr uint32_t MsPerMinute = 60 * MsPerSecond;

// Two slow waves, with periods that share no small multiple, so the drift
// does not visibly repeat; together they stay within +-2 C.
constexpr double SlowWaveAmplitude = 1.4;
constexpr double SlowWavePeriodMs = 47.0 * MsPerMinute;
constexpr double FastWaveAmplitude = 0.6;
constexpr double FastWavePeriodMs = 11.0 * MsPerMinute;
constexpr double FastWavePhase = 1.3;

// Time is cut into buckets; about one bucket in four holds a jump, so a
// viewer sees one every twenty minutes or so.
constexpr uint32_t JumpBucketMs = 5 * MsPerMinute;
constexpr uint64_t JumpOneBucketIn = 4;
constexpr uint32_t JumpMinDurationMs = 20 * MsPerSecond;
constexpr uint32_t JumpDurationSpreadMs = 40 * MsPerSecond;
constexpr int JumpMinDegrees = 3;
constexpr int JumpDegreesSpread = 4;  // 3..6

constexpr double ChipMin = -128.0;
constexpr double ChipMax = 127.0;

// splitmix64: a well-mixed hash of the bucket number.
uint64_t Mix(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

}  // namespace

RoomTemperature::RoomTemperature(double baseCelsius, uint64_t seed) : base_(baseCelsius), seed_(seed) {}

double RoomTemperature::Drift(uint32_t nowMs) const
{
    constexpr double TwoPi = 2.0 * std::numbers::pi;
    const double t = nowMs;
    return SlowWaveAmplitude * std::sin(TwoPi * t / SlowWavePeriodMs)
           + FastWaveAmplitude * std::sin(TwoPi * t / FastWavePeriodMs + FastWavePhase);
}

double RoomTemperature::Jump(uint32_t nowMs) const
{
    const uint32_t bucket = nowMs / JumpBucketMs;
    const uint64_t h = Mix(seed_ ^ bucket);
    if (h % JumpOneBucketIn != 0)
        return 0.0;
    const uint32_t duration = JumpMinDurationMs + static_cast<uint32_t>((h >> 8) % JumpDurationSpreadMs);
    const uint32_t start = static_cast<uint32_t>((h >> 24) % (JumpBucketMs - duration));
    const uint32_t intoBucket = nowMs % JumpBucketMs;
    if (intoBucket < start || intoBucket >= start + duration)
        return 0.0;
    const int degrees = JumpMinDegrees + static_cast<int>((h >> 48) % JumpDegreesSpread);
    return ((h >> 63) != 0) ? -degrees : degrees;
}

double RoomTemperature::Exact(uint32_t nowMs) const
{
    return base_ + Drift(nowMs) + Jump(nowMs);
}

int8_t RoomTemperature::operator()(uint32_t nowMs) const
{
    return static_cast<int8_t>(std::clamp(std::round(Exact(nowMs)), ChipMin, ChipMax));
}

}  // namespace comvirt
