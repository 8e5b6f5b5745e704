#pragma once

#include "LargeArrayAllocator.h"
#include "MinMaxPyramid.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

// Values over time, in the order of the log, with their min/max summary.
// A time is whole seconds after the chart's base instant, never smaller than
// the one before. A value may start a new stroke: the line from the value
// before it is not drawn (a gap, or a clock set back). Ten bytes a reading
// for Value int16_t: eight of time, two of value; the stroke starts are few.
// Four bytes of time would reach only 136 years past the first reading, and
// a log's dates run to 9999.
template <typename Value, typename Sum>
class TimeSeries {
public:
    using Seconds = int64_t;
    using Range = typename MinMaxPyramid<Value, Sum>::Range;

    void Reserve(size_t count)
    {
        times_.reserve(count);
        values_.reserve(count);
    }

    // Makes the room reserved ready to be written, page by page: slow work
    // (the system clears each page on its first touch) that another thread
    // can do while this one fills the room from its start.
    void PrepareReserved() const
    {
        Prepare(times_.data(), times_.capacity() * sizeof(Seconds));
        Prepare(values_.data(), values_.capacity() * sizeof(Value));
    }

    void Append(Seconds time, Value value, bool startsStroke)
    {
        if (startsStroke && !values_.empty()) {
            strokeStarts_.push_back(static_cast<uint32_t>(values_.size()));
        }
        times_.push_back(time);
        values_.push_back(value);
    }

    // Drops the values from count on.
    void Truncate(size_t count)
    {
        if (count >= values_.size()) {
            return;
        }
        times_.resize(count);
        values_.resize(count);
        strokeStarts_.erase(std::lower_bound(strokeStarts_.begin(), strokeStarts_.end(), count), strokeStarts_.end());
        committed_ = std::min(committed_, count);
    }

    // Brings the summary up to date with the values appended or cut since.
    void Commit()
    {
        pyramid_.Update(values_, committed_);
        committed_ = values_.size();
    }

    size_t Size() const { return values_.size(); }
    bool Empty() const { return values_.empty(); }
    Seconds Time(size_t index) const { return times_[index]; }
    Value At(size_t index) const { return values_[index]; }
    std::span<const Seconds> Times() const { return times_; }
    std::span<const Value> Values() const { return values_; }

    bool StartsStroke(size_t index) const
    {
        return index == 0 || std::binary_search(strokeStarts_.begin(), strokeStarts_.end(), index);
    }

    // The first index whose time is not before time.
    size_t LowerBound(double time) const
    {
        return static_cast<size_t>(
            std::lower_bound(times_.begin(), times_.end(), time,
                             [](Seconds element, double bound) { return static_cast<double>(element) < bound; })
            - times_.begin());
    }

    // The same from index from on, for bounds that only grow: a look a few
    // places ahead, widening, keeps the search near where it starts.
    size_t LowerBoundFrom(size_t from, double time) const
    {
        size_t step = 1;
        size_t low = from;
        while (low + step < times_.size() && times_[low + step] < time) {
            low += step;
            step *= 2;
        }
        const auto end = times_.begin() + static_cast<std::ptrdiff_t>(std::min(low + step, times_.size()));
        return static_cast<size_t>(
            std::lower_bound(times_.begin() + static_cast<std::ptrdiff_t>(low), end, time,
                             [](Seconds element, double bound) { return static_cast<double>(element) < bound; })
            - times_.begin());
    }

    // Over the committed values in [begin, end).
    Range Summary(size_t begin, size_t end) const { return pyramid_.Query(values_, begin, end); }

    size_t MemoryBytes() const
    {
        return times_.capacity() * sizeof(Seconds) + values_.capacity() * sizeof(Value)
               + strokeStarts_.capacity() * sizeof(uint32_t) + pyramid_.MemoryBytes();
    }

private:
    static void Prepare(const void* start, size_t bytes)
    {
        if (bytes >= LargeArrayAllocator<char>::HugePage) {
            LargeMemory::Populate(start, bytes);
        }
    }

    std::vector<Seconds, LargeArrayAllocator<Seconds>> times_;
    std::vector<Value, LargeArrayAllocator<Value>> values_;
    std::vector<uint32_t> strokeStarts_;  // ascending
    MinMaxPyramid<Value, Sum> pyramid_;
    size_t committed_ = 0;
};
