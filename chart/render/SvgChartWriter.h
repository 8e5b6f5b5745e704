#pragma once

#include "ChartOptions.h"
#include "ChartPainter.h"
#include "Viewport.h"

#include <QIODevice>
#include <QSize>
#include <QString>

#include <optional>

// The chart as SVG, through Qt SVG where the build has it
// (SvgChartWriter.cpp); a build without it (Windows: Debian serves no Qt SVG
// source to build it from) refuses (SvgChartWriterNone.cpp).
class SvgChartWriter {
public:
    // Whether this build writes SVG at all.
    static bool Available();
    // The reason, when nothing could be written.
    static std::optional<QString> Write(QIODevice& device, QSize size, ChartPainter& painter, const Viewport& view,
                                        const ChartOptions& options);
};
