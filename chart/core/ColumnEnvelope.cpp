#include "ColumnEnvelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

ColumnEnvelope ColumnEnvelope::Of(const std::vector<SeriesTrace::Stroke>& strokes, const QRectF& plot)
{
    ColumnEnvelope envelope;
    const auto count = static_cast<size_t>(std::max(0.0, std::ceil(plot.width())));
    envelope.columns.assign(count, {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
    const auto cover = [&](const QPointF& from, const QPointF& to) {
        const double left = std::min(from.x(), to.x()) - plot.left();
        const double right = std::max(from.x(), to.x()) - plot.left();
        if (right < 0 || left >= static_cast<double>(count)) {
            return;
        }
        const auto first = static_cast<size_t>(std::max(0.0, std::floor(left)));
        const auto last = std::min(count - 1, static_cast<size_t>(std::max(0.0, std::floor(right))));
        const double top = std::min(from.y(), to.y());
        const double bottom = std::max(from.y(), to.y());
        for (size_t column = first; column <= last; ++column) {
            envelope.columns[column].first = std::min(envelope.columns[column].first, top);
            envelope.columns[column].second = std::max(envelope.columns[column].second, bottom);
        }
    };
    for (const SeriesTrace::Stroke& stroke : strokes) {
        if (stroke.size() == 1) {
            envelope.dots.push_back(stroke.front());
            continue;
        }
        for (size_t i = 1; i < stroke.size(); ++i) {
            if (std::abs(stroke[i].x() - stroke[i - 1].x()) >= ShortestLine) {
                envelope.lines.emplace_back(stroke[i - 1], stroke[i]);
            } else {
                cover(stroke[i - 1], stroke[i]);
            }
        }
    }
    return envelope;
}

std::vector<QRectF> ColumnEnvelope::Rectangles(const QRectF& plot, double thickness) const
{
    // On whole pixels, so that a device that smooths edges (an SVG viewer)
    // fills each column whole rather than two halves faintly.
    // As wide as the line is thick, so that a vertical run looks like the
    // lines beside it.
    const double width = std::max(1.0, std::round(thickness));
    const double left = std::floor(plot.left()) - std::floor((width - 1) / 2);
    std::vector<QRectF> rectangles;
    for (size_t column = 0; column < columns.size(); ++column) {
        const auto [top, bottom] = columns[column];
        if (top <= bottom) {
            rectangles.emplace_back(left + static_cast<double>(column), top - thickness / 2, width,
                                    bottom - top + thickness);
        }
    }
    return rectangles;
}
