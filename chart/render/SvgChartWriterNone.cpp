#include "SvgChartWriter.h"

std::optional<QString> SvgChartWriter::Write(QIODevice&, QSize, ChartPainter&, const Viewport&, const ChartOptions&)
{
    return QStringLiteral("this build writes no SVG; give a name ending in .png");
}
