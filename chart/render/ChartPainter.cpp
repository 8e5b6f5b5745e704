#include "ChartPainter.h"

#include "ColumnEnvelope.h"
#include "EnvelopeImage.h"
#include "SeriesTrace.h"
#include "SpanStatistics.h"
#include "ValueTicks.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Room around the plot, in lines of text or pixels.
constexpr double LegendLines = 1.6;  // the legend's row
constexpr double UnitLines = 1.2;    // the row of the temperature axis's unit
constexpr double TimeLabelLines = 2.0;
constexpr double LabelGap = 6.0;
constexpr double RightMargin = 18.0;
// Ticks on the temperature axis at least this many lines apart.
constexpr double ValueTickLines = 2.4;
// Time labels at least this far apart beside their own width.
constexpr double TimeLabelGap = 28.0;
// A fitted temperature axis reaches this share of the values' range beyond
// them, and at least a degree, so that a flat line does not sit on the frame.
constexpr double FitMargin = 0.08;
constexpr double LeastFitMargin = 1.0;
// Shown when there is nothing to fit to.
constexpr TemperatureSpan EmptyTemperatures{15.0, 25.0};

constexpr double ReadingsWidth = 1.3;
constexpr double AveragesWidth = 2.4;
constexpr double ThresholdWidth = 1.5;
constexpr double DotWidth = 4.0;
constexpr double MarkWidth = 3.5;
constexpr double MarkedReadingSpacing = 8.0;
constexpr double LegendSample = 22.0;

const QColor Background(Qt::white);
const QColor Grid(226, 226, 226);
const QColor Frame(150, 150, 150);
const QColor Text(60, 60, 60);
const QColor ProblemColour(190, 20, 20);
const QColor LabelBackground(255, 255, 255, 220);  // lets the lines below show faintly

// Crowded stretches as filled column runs without antialiasing (they are
// whole pixels wide): written into an image for a painter on pixels,
// rectangles for a drawing (SVG). The rest as antialiased lines and dots.
void DrawStrokes(QPainter& painter, const std::vector<SeriesTrace::Stroke>& strokes, const QRectF& plot,
                 const QColor& color, double width, EnvelopeImage& scratch)
{
    const ColumnEnvelope envelope = ColumnEnvelope::Of(strokes, plot);
    if (painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Raster) {
        const QImage& runs = scratch.Draw(envelope, plot, width, color);
        painter.drawImage(scratch.At(), runs);
    } else {
        const std::vector<QRectF> runs = envelope.Rectangles(plot, width);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRects(runs.data(), static_cast<int>(runs.size()));
        painter.setBrush(Qt::NoBrush);
    }
    // Square ends fill the corners where lines meet, and cost a painter no
    // curves, unlike round ones.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap));
    painter.drawLines(envelope.lines.data(), static_cast<int>(envelope.lines.size()));
    painter.setPen(QPen(color, DotWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawPoints(envelope.dots.data(), static_cast<int>(envelope.dots.size()));
}

}  // namespace

ChartPainter::ChartPainter(const LogTimeline& log, LocalClock clock, const QLocale& locale, const QFont& font)
    : log_(log), clock_(clock), timeTicks_(std::move(clock), locale), locale_(locale), font_(font)
{
}

QColor ChartPainter::ReadingsColor()
{
    return {31, 110, 180};
}

QColor ChartPainter::AveragesColor()
{
    return {232, 112, 0};
}

QColor ChartPainter::ThresholdColor(size_t index)
{
    return index == 0 ? QColor(170, 30, 140) : QColor(20, 140, 70);
}

PlotMapping ChartPainter::Mapping(const QRectF& area, const Viewport& view, const ChartOptions& options) const
{
    const QFontMetricsF metrics(font_);
    const double left = metrics.horizontalAdvance(locale_.toString(-88.8, 'f', 1)) + 2 * LabelGap;
    const double top = metrics.height() * (LegendLines + UnitLines);
    const double bottom = metrics.height() * TimeLabelLines + LabelGap;
    PlotMapping mapping;
    mapping.plot = area.adjusted(left, top, -RightMargin, -bottom);
    mapping.time = view.Time();
    mapping.values = view.Temperatures() ? *view.Temperatures() : FittedTemperatures(mapping.time, options);
    return mapping;
}

TemperatureSpan ChartPainter::FittedTemperatures(TimeSpan time, const ChartOptions& options) const
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    const auto include = [&](const SpanStatistics& statistics) {
        if (statistics.count > 0) {
            low = std::min(low, statistics.minimum);
            high = std::max(high, statistics.maximum);
        }
    };
    if (options.readings) {
        include(SpanStatistics::Of(log_.ReadingSeries(), time));
    }
    if (options.averages) {
        include(SpanStatistics::Of(log_.AverageSeries(), time));
    }
    for (const std::optional<double>& threshold : options.thresholds) {
        if (threshold) {
            low = std::min(low, *threshold);
            high = std::max(high, *threshold);
        }
    }
    if (low > high) {
        return EmptyTemperatures;
    }
    const double margin = std::max((high - low) * FitMargin, LeastFitMargin);
    return {low - margin, high + margin};
}

void ChartPainter::Paint(QPainter& painter, const QRectF& area, const Viewport& view, const ChartOptions& options)
{
    painter.save();
    painter.setFont(font_);
    painter.fillRect(area, Background);
    const PlotMapping mapping = Mapping(area, view, options);
    if (!(mapping.plot.width() > 1.0) || !(mapping.plot.height() > 1.0)) {
        painter.restore();
        return;
    }
    const QFontMetricsF metrics(font_);
    TimeTicks::Axis timeAxis;
    if (view.Data()) {
        timeAxis = timeTicks_.Place(
            log_.Base(), mapping.time, mapping.plot.width(),
            [&metrics](const QString& label) { return metrics.horizontalAdvance(label); }, TimeLabelGap);
    }
    const std::vector<AxisTick> valueTicks =
        ValueTicks::Place(mapping.values, mapping.plot.height(), metrics.height() * ValueTickLines, locale_);

    PaintGrid(painter, mapping, timeAxis, valueTicks);
    painter.save();
    painter.setClipRect(mapping.plot);
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintThresholds(painter, mapping, options);
    PaintSeries(painter, mapping, options);
    PaintThresholdLabels(painter, mapping, options);
    painter.restore();
    painter.setPen(QPen(Frame, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(mapping.plot);
    PaintAxes(painter, area, mapping, timeAxis, valueTicks);
    PaintLegend(painter, area, mapping, options);
    PaintNotes(painter, mapping);
    painter.restore();
}

void ChartPainter::PaintGrid(QPainter& painter, const PlotMapping& mapping, const TimeTicks::Axis& timeAxis,
                             const std::vector<AxisTick>& valueTicks) const
{
    painter.setPen(QPen(Grid, 1.0));
    for (const AxisTick& tick : timeAxis.ticks) {
        const double x = std::round(mapping.X(tick.at)) + 0.5;
        painter.drawLine(QPointF(x, mapping.plot.top()), QPointF(x, mapping.plot.bottom()));
    }
    for (const AxisTick& tick : valueTicks) {
        const double y = std::round(mapping.Y(tick.at)) + 0.5;
        painter.drawLine(QPointF(mapping.plot.left(), y), QPointF(mapping.plot.right(), y));
    }
}

void ChartPainter::PaintAxes(QPainter& painter, const QRectF& area, const PlotMapping& mapping,
                             const TimeTicks::Axis& timeAxis, const std::vector<AxisTick>& valueTicks) const
{
    const QFontMetricsF metrics(font_);
    painter.setPen(Text);
    for (const AxisTick& tick : valueTicks) {
        const double y = mapping.Y(tick.at);
        const QRectF box(0, y - metrics.height() / 2, mapping.plot.left() - LabelGap, metrics.height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, tick.label);
    }
    painter.drawText(QRectF(0, mapping.plot.top() - metrics.height() - LabelGap / 2, mapping.plot.left() - LabelGap,
                            metrics.height()),
                     Qt::AlignRight | Qt::AlignBottom, QStringLiteral("°C"));

    // Each row's labels centred under their tick, kept within the plot's
    // width and apart from the one before.
    const auto row = [&](const std::vector<AxisTick>& ticks, double top) {
        double free = -std::numeric_limits<double>::infinity();
        for (const AxisTick& tick : ticks) {
            const double width = metrics.horizontalAdvance(tick.label);
            double left = mapping.X(tick.at) - width / 2;
            left = std::clamp(left, area.left() + LabelGap / 2, area.right() - LabelGap / 2 - width);
            if (left < free) {
                continue;
            }
            painter.drawText(QRectF(left, top, width + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop, tick.label);
            free = left + width + LabelGap;
        }
    };
    const double top = mapping.plot.bottom() + LabelGap / 2;
    row(timeAxis.ticks, top);
    row(timeAxis.dates, top + metrics.height());
}

void ChartPainter::PaintThresholds(QPainter& painter, const PlotMapping& mapping, const ChartOptions& options) const
{
    for (size_t i = 0; i < options.thresholds.size(); ++i) {
        if (options.thresholds[i]) {
            const double y = mapping.Y(*options.thresholds[i]);
            painter.setPen(QPen(ThresholdColor(i), ThresholdWidth, Qt::DashLine));
            painter.drawLine(QPointF(mapping.plot.left(), y), QPointF(mapping.plot.right(), y));
        }
    }
}

void ChartPainter::PaintThresholdLabels(QPainter& painter, const PlotMapping& mapping,
                                        const ChartOptions& options) const
{
    const QFontMetricsF metrics(font_);
    for (size_t i = 0; i < options.thresholds.size(); ++i) {
        if (!options.thresholds[i]) {
            continue;
        }
        const double y = mapping.Y(*options.thresholds[i]);
        painter.setPen(ThresholdColor(i));
        const QString label = locale_.toString(*options.thresholds[i], 'g', 4) + QStringLiteral(" °C");
        const double width = metrics.horizontalAdvance(label);
        const QRectF box(mapping.plot.right() - width - 2 * LabelGap, y - metrics.height() - 2, width + LabelGap,
                         metrics.height());
        painter.fillRect(box, LabelBackground);
        painter.drawText(box, Qt::AlignCenter, label);
    }
}

void ChartPainter::PaintSeries(QPainter& painter, const PlotMapping& mapping, const ChartOptions& options)
{
    if (options.readings) {
        const auto strokes = SeriesTrace::Strokes(log_.ReadingSeries(), mapping, SeriesTrace::Shape::Line);
        DrawStrokes(painter, strokes, mapping.plot, ReadingsColor(), ReadingsWidth, readingsImage_);
        // Readings far enough apart to tell are marked each, so that a line
        // is not taken for a measurement between them.
        if (SpanStatistics::Of(log_.ReadingSeries(), mapping.time).count * MarkedReadingSpacing
            <= mapping.plot.width()) {
            painter.setPen(QPen(ReadingsColor(), MarkWidth, Qt::SolidLine, Qt::RoundCap));
            for (const SeriesTrace::Stroke& stroke : strokes) {
                painter.drawPoints(stroke.data(), static_cast<int>(stroke.size()));
            }
        }
    }
    if (options.averages) {
        DrawStrokes(painter,
                    SeriesTrace::Strokes(log_.AverageSeries(), mapping, SeriesTrace::Shape::Steps, log_.AveragesEnd()),
                    mapping.plot, AveragesColor(), AveragesWidth, averagesImage_);
    }
}

void ChartPainter::PaintLegend(QPainter& painter, const QRectF& area, const PlotMapping& mapping,
                               const ChartOptions& options) const
{
    const QFontMetricsF metrics(font_);
    const double y = area.top() + (metrics.height() * LegendLines - metrics.height()) / 2 + LabelGap / 2;
    double x = area.left() + 2 * LabelGap;
    if (!options.title.isEmpty()) {
        QFont bold = font_;
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(Text);
        const double width = QFontMetricsF(bold).horizontalAdvance(options.title);
        painter.drawText(QRectF(x, y, width + 1, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, options.title);
        painter.setFont(font_);
        x += width + 3 * LabelGap;
    }
    const auto item = [&](const QPen& pen, const QString& text) {
        painter.setPen(pen);
        const double middle = y + metrics.height() / 2;
        painter.drawLine(QPointF(x, middle), QPointF(x + LegendSample, middle));
        x += LegendSample + LabelGap;
        painter.setPen(Text);
        const double width = metrics.horizontalAdvance(text);
        painter.drawText(QRectF(x, y, width + 1, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += width + 3 * LabelGap;
    };
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (options.readings) {
        item(QPen(ReadingsColor(), ReadingsWidth), QStringLiteral("Readings"));
    }
    if (options.averages) {
        item(QPen(AveragesColor(), AveragesWidth), QStringLiteral("Ten-minute averages"));
    }
    for (size_t i = 0; i < options.thresholds.size(); ++i) {
        if (options.thresholds[i]) {
            item(QPen(ThresholdColor(i), ThresholdWidth, Qt::DashLine),
                 QStringLiteral("Threshold %1 °C").arg(locale_.toString(*options.thresholds[i], 'g', 4)));
        }
    }
    // The stretch shown, where the legend leaves room for it.
    if (!log_.ReadingSeries().Empty()) {
        const QString span = SpanText(mapping.time);
        const double width = metrics.horizontalAdvance(span);
        if (x + width <= area.right() - LabelGap) {
            painter.setPen(Text);
            painter.drawText(QRectF(mapping.plot.right() - width, y, width + 1, metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, span);
        }
    }
}

void ChartPainter::PaintNotes(QPainter& painter, const PlotMapping& mapping) const
{
    const QFontMetricsF metrics(font_);
    QStringList notes;
    if (log_.ReadingSeries().Empty() && !log_.StoppedAt()) {
        painter.setPen(Text);
        painter.drawText(mapping.plot, Qt::AlignCenter, QStringLiteral("No readings in the log"));
    }
    if (log_.StoppedAt()) {
        notes << QStringLiteral("Line %1: %2. The lines before it are shown.")
                     .arg(log_.StoppedAt()->line)
                     .arg(QString::fromStdString(log_.StoppedAt()->reason));
    }
    if (log_.UndatedLines() > 0) {
        notes << QStringLiteral("%1 lines without a readable date and time are not drawn (the first is line %2).")
                     .arg(log_.UndatedLines())
                     .arg(log_.FirstUndatedLine());
    }
    double y = mapping.plot.top() + LabelGap;
    for (const QString& note : notes) {
        const double width =
            std::min(metrics.horizontalAdvance(note) + 2 * LabelGap, mapping.plot.width() - 2 * LabelGap);
        const QRectF box(mapping.plot.left() + LabelGap, y, width, metrics.height() + LabelGap);
        painter.fillRect(box, LabelBackground);
        painter.setPen(ProblemColour);
        painter.drawText(box.adjusted(LabelGap, 0, -LabelGap, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(note, Qt::ElideRight, box.width() - 2 * LabelGap));
        y += box.height() + 2;
    }
}

QString ChartPainter::SpanText(TimeSpan time) const
{
    const auto local = [this](double seconds) {
        const int64_t instant = log_.Base() + static_cast<int64_t>(std::floor(seconds));
        return QDateTime::fromSecsSinceEpoch(clock_.LocalSeconds(instant), Qt::UTC);
    };
    const QDateTime from = local(time.begin);
    const QDateTime to = local(time.end);
    return locale_.toString(from, QLocale::ShortFormat) + QStringLiteral(" – ")
           + locale_.toString(to, QLocale::ShortFormat);
}
