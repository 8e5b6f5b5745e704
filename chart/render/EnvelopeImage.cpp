/*
 * Turns a series' column runs into pixels in two passes: the first reduces the envelope to one
 * span of rows per image column, the second writes those spans row by row. Draw also sets the
 * position that At returns, so At belongs to the latest Draw.
 */
#include "EnvelopeImage.h"

#include <algorithm>
#include <climits>
#include <cmath>

const QImage& EnvelopeImage::Draw(const ColumnEnvelope& envelope, const QRectF& plot, double thickness,
                                  const QColor& color)
{
    // The same pixels as ColumnEnvelope::Rectangles would cover: a run is
    // as wide as the line is thick.
    const int width = std::max(1, static_cast<int>(std::lround(thickness)));
    // Centres a run on its column: a width of 3 gives 1, so column 5 covers 4 to 6. An even width
    // leans right: 2 covers 5 and 6.
    const int shift = (width - 1) / 2;
    const double top = std::floor(plot.top());
    const int columns = static_cast<int>(envelope.columns.size()) + width - 1;
    const int rows = static_cast<int>(std::ceil(plot.bottom() - top)) + 1;
    at_ = QPointF(std::floor(plot.left()) - shift, top);
    if (columns <= 0 || rows <= 0) {
        image_ = QImage();
        return image_;
    }
    first_.assign(static_cast<size_t>(columns), INT_MAX);
    last_.assign(static_cast<size_t>(columns), INT_MIN);
    int lowest = INT_MAX;
    int highest = INT_MIN;
    for (size_t column = 0; column < envelope.columns.size(); ++column) {
        const auto [runTop, runBottom] = envelope.columns[column];
        if (runTop > runBottom) {
            continue;
        }
        // With top 10, thickness 3 and a run from 20 to 24, the rows are 8 (from 8.5) to 15 (ceil
        // of 15.5, less 1). The clamps keep at least one row, inside the image.
        const int first = std::clamp(static_cast<int>(std::floor(runTop - thickness / 2 - top)), 0, rows - 1);
        const int last = std::clamp(static_cast<int>(std::ceil(runBottom + thickness / 2 - top)) - 1, first, rows - 1);
        for (size_t covered = column; covered < column + static_cast<size_t>(width); ++covered) {
            first_[covered] = std::min(first_[covered], first);
            last_[covered] = std::max(last_[covered], last);
        }
        lowest = std::min(lowest, first);
        highest = std::max(highest, last);
    }
    if (image_.width() != columns || image_.height() != rows) {
        image_ = QImage(columns, rows, QImage::Format_ARGB32_Premultiplied);
    }
    // A kept image still holds the previous frame, and the loop below writes just the rows from
    // lowest to highest.
    image_.fill(Qt::transparent);
    // Row by row, so that the writes run along memory, and without a branch,
    // so that the compiler can take several columns at once.
    const QRgb pixel = qPremultiply(color.rgba());
    const int* const first = first_.data();
    const int* const last = last_.data();
    for (int row = lowest; row <= highest; ++row) {
        auto* const line = reinterpret_cast<QRgb*>(image_.scanLine(row));
        for (int column = 0; column < columns; ++column) {
            // 0U - inside is all ones for 1 and zero for 0, so the mask keeps the pixel or clears
            // it.
            const auto inside = static_cast<QRgb>(first[column] <= row) & static_cast<QRgb>(row <= last[column]);
            line[column] = pixel & (0U - inside);
        }
    }
    return image_;
}
