#pragma once

#include "LargeArrayAllocator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

// The minimum, maximum and sum of a series' values over any range of indices
// in a few dozen steps, however long the range: each level holds one block
// per 2^k values (k from FirstShift on), each block the summary of two of the
// level below. A range is read from the raw values at its ragged ends and
// from the largest blocks that fit in between. The values stay with the
// caller; appending or cutting the series rebuilds only the blocks from the
// first changed value on.
template <typename Value, typename Sum>
class MinMaxPyramid {
public:
    struct Range {
        Value min = std::numeric_limits<Value>::max();
        Value max = std::numeric_limits<Value>::lowest();
        Sum sum = 0;
        size_t count = 0;

        void Add(Value value)
        {
            min = std::min(min, value);
            max = std::max(max, value);
            sum += value;
            ++count;
        }
    };

    // values is the whole series after a change; the values before
    // firstChanged are those the pyramid was last brought up to date with.
    void Update(std::span<const Value> values, size_t firstChanged)
    {
        size_t shift = FirstShift;
        size_t level = 0;
        while ((size_t{1} << shift) < values.size()) {
            if (levels_.size() == level) {
                levels_.emplace_back();
            }
            auto& blocks = levels_[level];
            const size_t count = (values.size() + (size_t{1} << shift) - 1) >> shift;
            const size_t first = std::min(firstChanged >> shift, blocks.size());
            blocks.resize(count);
            for (size_t b = first; b < count; ++b) {
                blocks[b] = level == 0 ? FromValues(values, b << shift, std::min(values.size(), (b + 1) << shift))
                                       : FromBlocks(levels_[level - 1], 2 * b);
            }
            ++level;
            ++shift;
        }
        levels_.resize(level);
    }

    Range Query(std::span<const Value> values, size_t begin, size_t end) const
    {
        Range range;
        constexpr size_t Mask = (size_t{1} << FirstShift) - 1;
        if (levels_.empty() || end - begin <= 2 * Mask) {
            for (size_t i = begin; i < end; ++i) {
                range.Add(values[i]);
            }
            return range;
        }
        while (begin < end && (begin & Mask) != 0) {
            range.Add(values[begin++]);
        }
        while (end > begin && (end & Mask) != 0) {
            range.Add(values[--end]);
        }
        size_t b = begin >> FirstShift;
        size_t e = end >> FirstShift;
        for (size_t level = 0; b < e; ++level) {
            const auto& blocks = levels_[level];
            const size_t blockSize = size_t{1} << (FirstShift + level);
            if (level + 1 == levels_.size()) {
                for (; b < e; ++b) {
                    Add(range, blocks[b], blockSize);
                }
                break;
            }
            if ((b & 1) != 0) {
                Add(range, blocks[b++], blockSize);
            }
            if ((e & 1) != 0) {
                Add(range, blocks[--e], blockSize);
            }
            b >>= 1;
            e >>= 1;
        }
        return range;
    }

    size_t MemoryBytes() const
    {
        size_t bytes = levels_.capacity() * sizeof(levels_[0]);
        for (const auto& level : levels_) {
            bytes += level.capacity() * sizeof(Block);
        }
        return bytes;
    }

private:
    // 32 values to a block of the first level: the blocks of all levels
    // then cost about a byte per reading (of two-byte values) and take a
    // fraction of a reading's parse to build, and a ragged end is read in at
    // most 31 steps.
    static constexpr size_t FirstShift = 5;

    // A block's count is its level's block size: a query reads only blocks
    // that lie wholly within the series.
    struct Block {
        Sum sum = 0;
        Value min = 0;
        Value max = 0;
    };

    static Block FromValues(std::span<const Value> values, size_t begin, size_t end)
    {
        Range range;
        for (size_t i = begin; i < end; ++i) {
            range.Add(values[i]);
        }
        return {range.sum, range.min, range.max};
    }

    template <typename Blocks>
    static Block FromBlocks(const Blocks& below, size_t first)
    {
        Block block = below[first];
        if (first + 1 < below.size()) {
            const Block& second = below[first + 1];
            block.sum += second.sum;
            block.min = std::min(block.min, second.min);
            block.max = std::max(block.max, second.max);
        }
        return block;
    }

    static void Add(Range& range, const Block& block, size_t blockSize)
    {
        range.min = std::min(range.min, block.min);
        range.max = std::max(range.max, block.max);
        range.sum += block.sum;
        range.count += blockSize;
    }

    std::vector<std::vector<Block, LargeArrayAllocator<Block>>> levels_;
};
