#pragma once

#include "LogTimeline.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

// A series of the log over a span, as few points as a page's width needs:
// cut into columns of equal time, each the lowest, highest and mean value in
// it, read from the min/max summary in a few dozen steps whatever the
// column's length. Instants are seconds since the epoch (UTC).
class LogSeries {
public:
    struct Column {
        int64_t time = 0;  // the first value's instant in the column
        double min = 0.0;
        double max = 0.0;
        double mean = 0.0;
        // No line is drawn from the column before: the logger stopped in
        // between, or the clock was set back. Columns left empty because
        // they are narrower than the log's cycle are no break.
        bool startsStroke = false;
    };

    // [from, to] clipped to the series; columns without a value are left out.
    template <typename Series>
    static std::vector<Column> Columns(const Series& series, int64_t base, int64_t from, int64_t to, int points)
    {
        std::vector<Column> columns;
        if (series.Empty() || points < 1 || to < from) {
            return columns;
        }
        const double begin = Offset(base, from);
        const double end = Offset(base, to) + 1.0;  // to is taken in
        const double width = (end - begin) / points;
        columns.reserve(static_cast<size_t>(points));
        size_t first = series.LowerBound(begin);
        for (int c = 0; c < points && first < series.Size(); ++c) {
            const double columnEnd = c + 1 == points ? end : begin + width * (c + 1);
            const size_t last = series.LowerBoundFrom(first, columnEnd);
            if (last == first) {
                continue;
            }
            const auto range = series.Summary(first, last);
            // A gap wholly within a column is drawn over by its band: at that
            // width it is narrower than a pixel.
            columns.push_back(
                {base + series.Time(first), static_cast<double>(range.min), static_cast<double>(range.max),
                 static_cast<double>(range.sum) / static_cast<double>(range.count), series.StartsStroke(first)});
            first = last;
        }
        return columns;
    }

    // The same columns worked out from the values as they come, in the
    // series' order (times after base), so that they need not be held: the
    // same answers as Columns over a series of them.
    template <typename Value, typename Sum>
    class ColumnsOf {
    public:
        ColumnsOf(int64_t base, int64_t from, int64_t to, int points)
            : base_(base),
              begin_(Offset(base, from)),
              end_(Offset(base, to) + 1.0),
              width_((end_ - begin_) / points),
              points_(to < from ? 0 : points)
        {
        }

        void Add(int64_t time, Value value, bool startsStroke)
        {
            // The series' first value starts its first stroke.
            startsStroke = startsStroke || !seen_;
            seen_ = true;
            const auto at = static_cast<double>(time);
            if (at < begin_) {
                return;
            }
            while (column_ < points_ && !(at < ColumnEnd())) {
                Close();
                ++column_;
            }
            if (column_ >= points_) {
                return;
            }
            if (range_.count == 0) {
                first_ = time;
                firstStarts_ = startsStroke;
            }
            range_.min = std::min(range_.min, value);
            range_.max = std::max(range_.max, value);
            range_.sum += value;
            ++range_.count;
        }

        std::vector<Column> Take()
        {
            Close();
            return std::move(columns_);
        }

    private:
        double ColumnEnd() const { return column_ + 1 == points_ ? end_ : begin_ + width_ * (column_ + 1); }
        void Close()
        {
            if (range_.count > 0) {
                columns_.push_back({base_ + first_, static_cast<double>(range_.min), static_cast<double>(range_.max),
                                    static_cast<double>(range_.sum) / static_cast<double>(range_.count), firstStarts_});
            }
            range_ = {};
        }

        struct Range {
            Value min = std::numeric_limits<Value>::max();
            Value max = std::numeric_limits<Value>::lowest();
            Sum sum = 0;
            size_t count = 0;
        };

        int64_t base_;
        double begin_;
        double end_;
        double width_;
        int points_;
        int column_ = 0;
        bool seen_ = false;
        Range range_;
        int64_t first_ = 0;
        bool firstStarts_ = false;
        std::vector<Column> columns_;
    };

    // Every value in [from, to] of values as they come (times after base),
    // as Each visits a series of them.
    template <typename Value, typename Visit>
    class EachOf {
    public:
        EachOf(int64_t base, int64_t from, int64_t to, const Visit& visit)
            : base_(base), begin_(Offset(base, from)), end_(Offset(base, to) + 1.0), empty_(to < from), visit_(visit)
        {
        }
        void Add(int64_t time, Value value, bool startsStroke)
        {
            startsStroke = startsStroke || !seen_;
            seen_ = true;
            const auto at = static_cast<double>(time);
            if (empty_ || at < begin_ || !(at < end_)) {
                return;
            }
            visit_(base_ + time, value, startsStroke || !visited_);
            visited_ = true;
        }

    private:
        int64_t base_;
        double begin_;
        double end_;
        bool empty_;
        const Visit& visit_;
        bool seen_ = false;
        bool visited_ = false;
    };

    // Every value in [from, to], as (instant, value, starts a stroke).
    template <typename Series, typename Visit>
    static void Each(const Series& series, int64_t base, int64_t from, int64_t to, const Visit& visit)
    {
        if (series.Empty() || to < from) {
            return;
        }
        const size_t first = series.LowerBound(Offset(base, from));
        const size_t last = series.LowerBound(Offset(base, to) + 1.0);
        for (size_t i = first; i < last; ++i) {
            visit(base + series.Time(i), series.At(i), i == first || series.StartsStroke(i));
        }
    }

private:
    // Seconds after the series' base (a query's instants lie within the years
    // 0 to 9999, so the difference cannot overflow).
    static double Offset(int64_t base, int64_t instant) { return static_cast<double>(instant - base); }
};
