#pragma once

#include <QPoint>

#include <optional>

class QTimer;
class QWidget;

// Puts a window's frame, not just its inside, at a given point. Before the
// window manager has framed the window only the inside can be placed, and Qt
// tells of no event when the frame becomes known. That can be long after the
// window was asked to show: a box opened during start-up keeps it from being
// mapped until the box is closed. So the placer looks for the frame, without
// a limit, until it is known, and then places it once.
class FramePlacer {
public:
    explicit FramePlacer(QWidget& window);

    // The frame's top-left corner from now on; the inside goes there at once.
    void Place(QPoint frameTopLeft);

private:
    // How often to look for the frame while it is not known.
    static constexpr int LookEveryMs = 20;

    // Moves the frame into place once its size is known.
    void TryPlace();

    QWidget& window_;
    QTimer* look_;
    std::optional<QPoint> target_;
};
