#pragma once

#include "ChartOptions.h"
#include "EnvelopeImage.h"
#include "LocalClock.h"
#include "LogTimeline.h"
#include "PlotMapping.h"
#include "TimeTicks.h"
#include "Viewport.h"

#include <QFont>
#include <QLocale>
#include <QRectF>

class QPainter;

// Draws the chart of a log on any paint device (a widget, an image, an SVG):
// the two series from their summaries, per pixel column, so that a frame
// costs the same for a minute as for a year; the axes with ticks that suit
// the span; a grid; the thresholds; a legend, and a note of a bad line.
class ChartPainter {
public:
    ChartPainter(const LogTimeline& log, LocalClock clock, const QLocale& locale, const QFont& font);

    // Where the plot lies in area and what it spans; the temperatures are the
    // view's fixed ones, or fitted to what is shown.
    PlotMapping Mapping(const QRectF& area, const Viewport& view, const ChartOptions& options) const;
    void Paint(QPainter& painter, const QRectF& area, const Viewport& view, const ChartOptions& options);

    static QColor ReadingsColor();
    static QColor AveragesColor();
    static QColor ThresholdColor(size_t index);

private:
    TemperatureSpan FittedTemperatures(TimeSpan time, const ChartOptions& options) const;
    void PaintGrid(QPainter& painter, const PlotMapping& mapping, const TimeTicks::Axis& timeAxis,
                   const std::vector<AxisTick>& valueTicks) const;
    void PaintAxes(QPainter& painter, const QRectF& area, const PlotMapping& mapping, const TimeTicks::Axis& timeAxis,
                   const std::vector<AxisTick>& valueTicks) const;
    void PaintThresholds(QPainter& painter, const PlotMapping& mapping, const ChartOptions& options) const;
    void PaintThresholdLabels(QPainter& painter, const PlotMapping& mapping, const ChartOptions& options) const;
    void PaintSeries(QPainter& painter, const PlotMapping& mapping, const ChartOptions& options);
    void PaintLegend(QPainter& painter, const QRectF& area, const PlotMapping& mapping,
                     const ChartOptions& options) const;
    void PaintNotes(QPainter& painter, const PlotMapping& mapping) const;
    QString SpanText(TimeSpan time) const;

    const LogTimeline& log_;
    LocalClock clock_;
    TimeTicks timeTicks_;
    QLocale locale_;
    QFont font_;
    // One for each series: their lines differ in thickness, and so their
    // images in width, and each keeps its own from frame to frame.
    EnvelopeImage readingsImage_;
    EnvelopeImage averagesImage_;
};
