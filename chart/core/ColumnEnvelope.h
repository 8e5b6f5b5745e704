#pragma once

#include "SeriesTrace.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <vector>

// A series' strokes made cheap to draw. Where points crowd within a pixel
// column (a long log seen whole), a polyline of thousands of short segments
// costs a painter seconds to stroke; what it shows is, per column, a
// vertical run from the lowest point to the highest, which a filled
// rectangle draws at once. Segments that span a column or more stay lines.
struct ColumnEnvelope {
    // Segments shorter than this across are drawn as parts of their columns.
    static constexpr double ShortestLine = 2.0;

    // Per column of the plot, from its left edge: the topmost and lowest y
    // covered, top > bottom when none.
    std::vector<std::pair<double, double>> columns;
    std::vector<QLineF> lines;
    std::vector<QPointF> dots;  // strokes of one point

    static ColumnEnvelope Of(const std::vector<SeriesTrace::Stroke>& strokes, const QRectF& plot);

    // The runs as rectangles one column wide, thickness added above and below.
    std::vector<QRectF> Rectangles(const QRectF& plot, double thickness) const;
};
