#pragma once

#include "ChartOptions.h"
#include "ChartPainter.h"
#include "LocalClock.h"
#include "LogTimeline.h"
#include "Viewport.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

// The chart on screen: draws through ChartPainter and turns the mouse into
// moves of the view. The wheel zooms about the pointer; dragging pans;
// dragging with the right button, or with Shift, draws a rectangle to zoom
// into (its temperatures then stay fixed until the whole log or a last day or
// week is asked for).
class ChartWidget : public QWidget {
    Q_OBJECT

public:
    // Each notch of the wheel shows this share of the span before.
    static constexpr double WheelZoom = 0.8;
    static constexpr int WheelNotch = 120;  // angle units of one notch
    // A rectangle smaller than this on either side is a click, not a zoom.
    static constexpr int SmallestRectangle = 6;

    ChartWidget(LocalClock clock, QWidget* parent = nullptr);

    // The log to draw, or none; a new log shows whole.
    void SetLog(const LogTimeline* log);
    // The log grew: the view keeps showing its end if it did.
    void LogGrew();

    const Viewport& View() const { return view_; }
    Viewport& View() { return view_; }
    const ChartOptions& Options() const { return options_; }
    void SetOptions(const ChartOptions& options);
    // Call after changing View(): redraws and tells.
    void ViewChanged();

    // The plot's place and scales at the widget's present size.
    PlotMapping Mapping() const;
    ChartPainter* Painter() { return painter_.get(); }

    QSize sizeHint() const override;

signals:
    void ViewMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Pan, Rectangle };

    LocalClock clock_;
    const LogTimeline* log_ = nullptr;
    std::unique_ptr<ChartPainter> painter_;
    Viewport view_;
    ChartOptions options_;
    Drag drag_ = Drag::None;
    QPointF dragFrom_;
    QPointF dragTo_;
};
