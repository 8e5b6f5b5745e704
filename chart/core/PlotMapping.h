#pragma once

#include "TemperatureSpan.h"
#include "TimeSpan.h"

#include <QRectF>

// Where a time and a temperature land on the plot, in pixels, and back.
struct PlotMapping {
    QRectF plot;
    TimeSpan time;
    TemperatureSpan values;

    double X(double seconds) const { return plot.left() + (seconds - time.begin) / time.Length() * plot.width(); }
    double Y(double value) const { return plot.top() + (values.high - value) / values.Length() * plot.height(); }
    double TimeAt(double x) const { return time.begin + (x - plot.left()) / plot.width() * time.Length(); }
    double ValueAt(double y) const { return values.high - (y - plot.top()) / plot.height() * values.Length(); }
};
