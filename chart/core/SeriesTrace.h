#pragma once

#include "PlotMapping.h"
#include "TimeSeries.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// The polylines that draw a series on a plot, at most four points per pixel
// column whatever the series' length. Readings (Line): where a column covers
// several, its first, the minimum and maximum of those between (from the
// series' summary) and its last, joined by straight lines. Averages (Steps):
// each holds its value until the next begins, the last one until stepsEnd;
// where a column covers several, their mean, so that the averages read as
// one line through the readings' band. The value before the view and the one
// after it are taken along, so that lines run to the plot's edges; a stroke
// breaks where a value starts a new one.
class SeriesTrace {
public:
    enum class Shape { Line, Steps };
    using Stroke = std::vector<QPointF>;

    template <typename Value, typename Sum>
    static std::vector<Stroke> Strokes(const TimeSeries<Value, Sum>& series, const PlotMapping& mapping, Shape shape,
                                       double stepsEnd = 0.0)
    {
        Tracer<Value, Sum> tracer(series, mapping, shape);
        if (series.Empty() || !(mapping.plot.width() > 0.0) || !(mapping.time.Length() > 0.0)) {
            return {};
        }
        const size_t first = series.LowerBound(mapping.time.begin);
        if (first > 0) {
            tracer.Column(first - 1, first);
        }
        const auto columns = static_cast<size_t>(std::ceil(mapping.plot.width()));
        const double secondsPerColumn = mapping.time.Length() / mapping.plot.width();
        size_t index = first;
        for (size_t column = 1; column <= columns && index < series.Size(); ++column) {
            const double bound = column == columns
                                     ? mapping.time.end
                                     : mapping.time.begin + static_cast<double>(column) * secondsPerColumn;
            const size_t next = series.LowerBoundFrom(index, bound);
            if (next > index) {
                tracer.Column(index, next);
            }
            index = next;
        }
        if (index < series.Size()) {
            tracer.Column(index, index + 1);
        }
        if (shape == Shape::Steps && tracer.Last() + 1 == series.Size()) {
            tracer.Hold(stepsEnd);
        }
        return tracer.Finish();
    }

private:
    // Points this far beyond the plot's sides are moved along their line to
    // it, so that no coordinate grows large enough to trouble the painter.
    static constexpr double Overhang = 8.0;

    template <typename Value, typename Sum>
    class Tracer {
    public:
        Tracer(const TimeSeries<Value, Sum>& series, const PlotMapping& mapping, Shape shape)
            : series_(series), mapping_(mapping), shape_(shape)
        {
        }

        // The values [begin, end), all in one column but the first or last.
        void Column(size_t begin, size_t end)
        {
            const double x = X(begin);
            if (last_ != None && !series_.StartsStroke(begin)) {
                // From a column's mean the line goes straight on.
                if (shape_ == Shape::Steps && !crowded_) {
                    Add(x, series_.At(last_));
                }
            } else {
                Break();
            }
            if (shape_ == Shape::Steps && end - begin > 2) {
                const auto range = series_.Summary(begin, end);
                stroke_.emplace_back((x + X(end - 1)) / 2,
                                     mapping_.Y(static_cast<double>(range.sum) / static_cast<double>(range.count)));
                last_ = end - 1;
                crowded_ = true;
                return;
            }
            Add(x, series_.At(begin));
            if (end - begin > 2) {
                const auto range = series_.Summary(begin + 1, end - 1);
                const double middle = (x + X(end - 1)) / 2;
                Add(middle, range.min);
                Add(middle, range.max);
            }
            if (end - begin >= 2) {
                Add(X(end - 1), series_.At(end - 1));
            }
            last_ = end - 1;
            crowded_ = false;
        }

        void Hold(double until) { Add(mapping_.X(until), series_.At(last_)); }

        size_t Last() const { return last_; }

        std::vector<Stroke> Finish()
        {
            Break();
            return std::move(strokes_);
        }

    private:
        static constexpr size_t None = std::numeric_limits<size_t>::max();

        double X(size_t index) const { return mapping_.X(series_.Time(index)); }

        void Add(double x, Value value) { stroke_.emplace_back(x, mapping_.Y(static_cast<double>(value))); }

        void Break()
        {
            if (stroke_.empty()) {
                return;
            }
            const double left = mapping_.plot.left() - Overhang;
            const double right = mapping_.plot.right() + Overhang;
            if (stroke_.size() >= 2) {
                Clip(stroke_[0], stroke_[1], left, right);
                Clip(stroke_[stroke_.size() - 1], stroke_[stroke_.size() - 2], left, right);
            }
            strokes_.push_back(std::move(stroke_));
            stroke_.clear();
        }

        // Moves outer towards inner until it lies within [left, right].
        static void Clip(QPointF& outer, const QPointF& inner, double left, double right)
        {
            const double edge = outer.x() < left ? left : (outer.x() > right ? right : outer.x());
            if (edge == outer.x()) {
                return;
            }
            if ((outer.x() < left) == (inner.x() < edge) || inner.x() == edge) {
                outer = inner;  // both beyond the same side: nothing of it shows
                return;
            }
            const double along = (edge - outer.x()) / (inner.x() - outer.x());
            outer = QPointF(edge, outer.y() + along * (inner.y() - outer.y()));
        }

        const TimeSeries<Value, Sum>& series_;
        const PlotMapping& mapping_;
        Shape shape_;
        std::vector<Stroke> strokes_;
        Stroke stroke_;
        size_t last_ = None;
        bool crowded_ = false;  // the last column drawn was a mean
    };
};
