#include "SvgChartWriter.h"

bool SvgChartWriter::Available()
{
    return false;
}

// ChartExporter asks Available first; this stays a refusal for any other caller.
std::optional<QString> SvgChartWriter::Write(QIODevice&, QSize, ChartPainter&, const Viewport&, const ChartOptions&)
{
    return QStringLiteral("this build writes no SVG");
}
