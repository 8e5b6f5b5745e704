#include "WindowPlacement.h"

#include <algorithm>
#include <limits>

namespace WindowPlacement {

namespace {

// Squared distance from point to the nearest point of rect; 0 inside.
qint64 DistanceSquared(const QPoint& point, const QRect& rect)
{
    const qint64 dx = std::max({qint64{rect.left()} - point.x(), qint64{0}, qint64{point.x()} - rect.right()});
    const qint64 dy = std::max({qint64{rect.top()} - point.y(), qint64{0}, qint64{point.y()} - rect.bottom()});
    return dx * dx + dy * dy;
}

// Shifts the window inside area; a window larger than the area keeps its
// top-left corner (and so its title bar) on it.
int Clamp(int position, int length, int areaStart, int areaLength)
{
    return std::max(areaStart, std::min(position, areaStart + areaLength - length));
}

}  // namespace

QPoint OnScreen(QPoint topLeft, QSize size, const QList<QRect>& screens)
{
    const QRect window(std::clamp(topLeft.x(), -MaxCoordinate, MaxCoordinate),
                       std::clamp(topLeft.y(), -MaxCoordinate, MaxCoordinate), size.width(), size.height());
    if (screens.isEmpty())
        return window.topLeft();

    const QRect titleStrip(window.left(), window.top(), window.width(), std::min(window.height(), TitleStripHeight));
    for (const QRect& screen : screens) {
        const QRect visible = titleStrip.intersected(screen);
        if (visible.width() >= std::min(MinGrabWidth, window.width()) && !visible.isEmpty())
            return window.topLeft();
    }

    const QPoint centre = window.center();
    const QRect* nearest = &screens.front();
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect& screen : screens) {
        const qint64 d = DistanceSquared(centre, screen);
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    return {Clamp(window.left(), window.width(), nearest->left(), nearest->width()),
            Clamp(window.top(), window.height(), nearest->top(), nearest->height())};
}

}  // namespace WindowPlacement
