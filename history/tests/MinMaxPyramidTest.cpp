#include "MinMaxPyramid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Pyramid = MinMaxPyramid<int16_t, int64_t>;

Pyramid::Range Plain(const std::vector<int16_t>& values, size_t begin, size_t end)
{
    Pyramid::Range range;
    for (size_t i = begin; i < end; ++i) {
        range.Add(values[i]);
    }
    return range;
}

void ExpectSame(const Pyramid::Range& got, const Pyramid::Range& expected, size_t begin, size_t end)
{
    ASSERT_EQ(got.count, expected.count) << begin << ".." << end;
    if (expected.count > 0) {
        ASSERT_EQ(got.min, expected.min) << begin << ".." << end;
        ASSERT_EQ(got.max, expected.max) << begin << ".." << end;
        ASSERT_EQ(got.sum, expected.sum) << begin << ".." << end;
    }
}

// Values whose extremes sit at awkward places: block edges and ragged ends.
std::vector<int16_t> Wandering(size_t count, uint32_t seed)
{
    std::vector<int16_t> values;
    int16_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1664525 + 1013904223;
        value = static_cast<int16_t>(value + static_cast<int>(seed >> 29) - 3);
        values.push_back(value);
    }
    return values;
}

// Every range of series of many lengths, the length straddling block sizes.
TEST(MinMaxPyramid, EveryRangeMatchesThePlainScan)
{
    for (const size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 64, 100, 257}) {
        const std::vector<int16_t> values = Wandering(length, static_cast<uint32_t>(length));
        Pyramid pyramid;
        pyramid.Update(values, 0);
        for (size_t begin = 0; begin <= length; ++begin) {
            for (size_t end = begin; end <= length; ++end) {
                ExpectSame(pyramid.Query(values, begin, end), Plain(values, begin, end), begin, end);
            }
        }
    }
}

// Grown a few values at a time, and cut back: the same answers as a
// pyramid built at once.
TEST(MinMaxPyramid, AppendsAndCutsRebuildTheirBlocks)
{
    const std::vector<int16_t> all = Wandering(5000, 7);
    std::vector<int16_t> values;
    Pyramid pyramid;
    for (const size_t step : {1, 3, 16, 100, 1, 999, 33, 1500}) {
        const size_t before = values.size();
        values.insert(values.end(), all.begin() + static_cast<std::ptrdiff_t>(before),
                      all.begin() + static_cast<std::ptrdiff_t>(before + step));
        pyramid.Update(values, before);
        // Cut off a few, as a provisional last line is taken back.
        const size_t kept = values.size() - values.size() / 7;
        values.resize(kept);
        pyramid.Update(values, kept);
        for (size_t begin = 0; begin < values.size(); begin += 37) {
            for (size_t end = begin; end <= values.size(); end += 53) {
                ExpectSame(pyramid.Query(values, begin, end), Plain(values, begin, end), begin, end);
            }
        }
        ExpectSame(pyramid.Query(values, 0, values.size()), Plain(values, 0, values.size()), 0, values.size());
    }
}

}  // namespace
