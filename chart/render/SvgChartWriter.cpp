#include "SvgChartWriter.h"

#include <QPainter>
#include <QSvgGenerator>

namespace {

constexpr int SvgDotsPerInch = 96;

}  // namespace

bool SvgChartWriter::Available()
{
    return true;
}

std::optional<QString> SvgChartWriter::Write(QIODevice& device, QSize size, ChartPainter& painter, const Viewport& view,
                                             const ChartOptions& options)
{
    const QRectF area(QPointF(0, 0), QSizeF(size));
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(size);
    // Written in millimetres: at the web's 96 dots an inch a browser
    // shows the asked size in pixels.
    svg.setResolution(SvgDotsPerInch);
    svg.setViewBox(area);
    svg.setTitle(options.title);
    svg.setDescription(QStringLiteral("Temperature readings and their ten-minute averages"));
    QPainter output(&svg);
    painter.Paint(output, area, view, options);
    output.end();
    return std::nullopt;
}
