#include "ChartExporter.h"

#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace {

constexpr int SvgDotsPerInch = 96;

QString WriteError(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Cannot write \"%1\": %2").arg(fileName, reason);
}

}  // namespace

std::optional<ChartExporter::Format> ChartExporter::FormatOf(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        return Format::Png;
    }
    if (fileName.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        return Format::Svg;
    }
    return std::nullopt;
}

std::optional<QString> ChartExporter::Export(const QString& fileName, QSize size, ChartPainter& painter,
                                             const Viewport& view, const ChartOptions& options)
{
    const std::optional<Format> format = FormatOf(fileName);
    if (!format) {
        return QStringLiteral("\"%1\" ends in neither .png nor .svg").arg(fileName);
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        return WriteError(fileName, file.errorString());
    }
    const QRectF area(QPointF(0, 0), QSizeF(size));
    if (*format == Format::Png) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter device(&image);
        painter.Paint(device, area, view, options);
        device.end();
        if (!image.save(&file, "PNG")) {
            return WriteError(fileName, file.errorString());
        }
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        // Written in millimetres: at the web's 96 dots an inch a browser
        // shows the asked size in pixels.
        svg.setResolution(SvgDotsPerInch);
        svg.setViewBox(area);
        svg.setTitle(options.title);
        svg.setDescription(QStringLiteral("Temperature readings and their ten-minute averages"));
        QPainter device(&svg);
        painter.Paint(device, area, view, options);
        device.end();
    }
    if (!file.commit()) {
        return WriteError(fileName, file.errorString());
    }
    return std::nullopt;
}
