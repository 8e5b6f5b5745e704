#pragma once

#include "ColumnEnvelope.h"

#include <QColor>
#include <QImage>
#include <QPointF>

#include <vector>

// A series' column runs written straight into an image, for painters that
// draw on pixels (a window, a PNG). A raster painter fills a run one pixel
// wide a row at a time, some 4 ns a pixel: a year's band of 1900 tall runs
// took longer than a frame. Written here a row at a time and laid on the
// chart in one blit, it costs a millisecond or two. The image is kept from
// frame to frame, so that a redraw asks the system for no memory.
class EnvelopeImage {
public:
    // The image, transparent where no run passes, and where its top left
    // corner goes; valid until the next call.
    const QImage& Draw(const ColumnEnvelope& envelope, const QRectF& plot, double thickness, const QColor& color);
    QPointF At() const { return at_; }

private:
    QImage image_;
    QPointF at_;
    std::vector<int> first_;  // per column of the image, the first row of its run
    std::vector<int> last_;   // and its last; last < first for none
};
