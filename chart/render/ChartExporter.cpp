#include "ChartExporter.h"

#include "SvgChartWriter.h"

#include <QImage>
#include <QPainter>
#include <QSaveFile>

namespace {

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

std::optional<QString> ChartExporter::Unavailable(Format format)
{
    if (format == Format::Svg && !SvgChartWriter::Available()) {
        return QStringLiteral("SVG is not available in this build (it has no Qt SVG); give a name ending in .png");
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
    if (const std::optional<QString> unavailable = Unavailable(*format)) {
        return WriteError(fileName, *unavailable);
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
    } else if (const std::optional<QString> refused = SvgChartWriter::Write(file, size, painter, view, options)) {
        file.cancelWriting();
        return WriteError(fileName, *refused);
    }
    if (!file.commit()) {
        return WriteError(fileName, file.errorString());
    }
    return std::nullopt;
}
