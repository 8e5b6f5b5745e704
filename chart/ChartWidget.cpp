/*
 * Paints the log through ChartPainter and turns the wheel and mouse drags into changes of view_.
 * SetLog sets log_ and painter_ together, so a null painter_ means there is no log, and the
 * handlers check the plot's size before dividing by it. Changes to the view end in ViewChanged,
 * which schedules a repaint and emits ViewMoved for listeners that must keep up.
 */
#include "ChartWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <exception>

namespace {

constexpr int FontPixels = 13;
constexpr QSize PreferredSize(900, 480);

QFont ChartFont(const QWidget& widget)
{
    QFont font = widget.font();
    font.setPixelSize(FontPixels);
    return font;
}

}  // namespace

ChartWidget::ChartWidget(LocalClock clock, QWidget* parent) : QWidget(parent), clock_(std::move(clock))
{
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget on every
    // path.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
}

QSize ChartWidget::sizeHint() const
{
    return PreferredSize;
}

// The log is not owned: LogGrew reads it again through log_, so no LogGrew may come once the log
// is gone.
void ChartWidget::SetLog(const LogTimeline* log)
{
    log_ = log;
    painter_ = log ? std::make_unique<ChartPainter>(*log, clock_, locale(), ChartFont(*this)) : nullptr;
    view_ = Viewport();
    view_.SetData(log ? log->Extent() : std::nullopt);
    ViewChanged();
}

void ChartWidget::LogGrew()
{
    view_.SetData(log_ ? log_->Extent() : std::nullopt);
    ViewChanged();
}

void ChartWidget::SetOptions(const ChartOptions& options)
{
    options_ = options;
    ViewChanged();
}

void ChartWidget::ViewChanged()
{
    // update() only schedules the painting, so directly connected listeners of ViewMoved run first
    // and can still fill in what will be drawn.
    update();
    emit ViewMoved();
}

PlotMapping ChartWidget::Mapping() const
{
    if (!painter_) {
        return {};
    }
    return painter_->Mapping(rect(), view_, options_);
}

void ChartWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!painter_) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    try {
        painter_->Paint(painter, rect(), view_, options_);
    } catch (const std::exception&) {
        // Out of memory for a frame: an empty one, and the next may do.
        painter.fillRect(rect(), Qt::white);
    }
    if (drag_ == Drag::Rectangle) {
        painter.setPen(QPen(palette().highlight().color(), 1.0, Qt::DashLine));
        QColor fill = palette().highlight().color();
        fill.setAlpha(40);
        painter.setBrush(fill);
        painter.drawRect(QRectF(dragFrom_, dragTo_).normalized());
    }
}

void ChartWidget::wheelEvent(QWheelEvent* event)
{
    const PlotMapping mapping = Mapping();
    if (mapping.plot.width() <= 0) {
        return;
    }
    // A touchpad may send part of a notch: 60 units give 0.5 and a factor of about 0.89. Two
    // notches give 0.64, one backwards 1.25.
    const double notches = event->angleDelta().y() / static_cast<double>(WheelNotch);
    const double anchor = std::clamp((event->position().x() - mapping.plot.left()) / mapping.plot.width(), 0.0, 1.0);
    view_.ZoomAt(std::pow(WheelZoom, notches), anchor);
    ViewChanged();
    event->accept();
}

void ChartWidget::mousePressEvent(QMouseEvent* event)
{
    dragFrom_ = dragTo_ = event->position();
    if (event->button() == Qt::RightButton
        || (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier))) {
        drag_ = Drag::Rectangle;
        setCursor(Qt::CrossCursor);
    } else if (event->button() == Qt::LeftButton) {
        drag_ = Drag::Pan;
        setCursor(Qt::ClosedHandCursor);
    }
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (drag_ == Drag::Pan) {
        const PlotMapping mapping = Mapping();
        if (mapping.plot.width() > 0 && mapping.plot.height() > 0) {
            // The content follows the pointer: 80 pixels to the right on an 800-pixel plot of 24
            // hours moves the view 2.4 hours earlier.
            view_.Pan(-(at.x() - dragTo_.x()) / mapping.plot.width() * mapping.time.Length());
            view_.PanTemperatures((at.y() - dragTo_.y()) / mapping.plot.height() * mapping.values.Length());
            // Each move counts from the last one, since Mapping() already reflects the earlier
            // pans.
            dragTo_ = at;
            ViewChanged();
        }
    } else if (drag_ == Drag::Rectangle) {
        dragTo_ = at;
        update();
    }
}

void ChartWidget::mouseReleaseEvent(QMouseEvent*)
{
    if (drag_ == Drag::Rectangle) {
        const QRectF chosen = QRectF(dragFrom_, dragTo_).normalized();
        const PlotMapping mapping = Mapping();
        if (chosen.width() >= SmallestRectangle && chosen.height() >= SmallestRectangle && mapping.plot.width() > 0) {
            const QRectF inside = chosen.intersected(mapping.plot);
            // Pixel y grows downwards, so the bottom edge gives the lower temperature.
            view_.ZoomTo({mapping.TimeAt(inside.left()), mapping.TimeAt(inside.right())},
                         TemperatureSpan{mapping.ValueAt(inside.bottom()), mapping.ValueAt(inside.top())});
        }
    }
    drag_ = Drag::None;
    setCursor(Qt::OpenHandCursor);
    ViewChanged();
}
