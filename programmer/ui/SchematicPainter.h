#pragma once

#include <QImage>

class QPainter;

// Draws the serial adapter's wiring as a black-on-white vector picture, so the
// circuit dialog needs no bitmap resource and stays sharp on dense screens.
class SchematicPainter final {
public:
    // The picture's natural size in logical pixels.
    static constexpr int Width = 531;
    static constexpr int Height = 320;

    // The whole picture on white, `scale` device pixels per logical pixel; the
    // image carries that scale as its device pixel ratio.
    static QImage Render(qreal scale = 1.0);

    // Draws the circuit onto Width x Height logical pixels that are already white.
    static void Paint(QPainter& painter);
};
