#pragma once

#include "ChartOptions.h"
#include "ChartPainter.h"
#include "Viewport.h"

#include <QSize>
#include <QString>

#include <optional>

// Writes what a painter draws to a PNG or SVG file, chosen by the name's
// suffix. The file appears whole or not at all: it is written beside and
// renamed into place.
class ChartExporter {
public:
    enum class Format { Png, Svg };

    // Nothing for a name that ends in neither .png nor .svg (any case).
    static std::optional<Format> FormatOf(const QString& fileName);

    // Why this build cannot write the format, or nothing when it can: a build
    // without Qt SVG writes no SVG.
    static std::optional<QString> Unavailable(Format format);

    // The error text, if it failed. A format the build cannot write is
    // refused before the file is made.
    static std::optional<QString> Export(const QString& fileName, QSize size, ChartPainter& painter,
                                         const Viewport& view, const ChartOptions& options);
};
