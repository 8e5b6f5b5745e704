#pragma once

#include <QAbstractNativeEventFilter>
#include <QPoint>

#include <optional>

class QWindow;
class QWidget;

// Puts a window's frame, not just its inside, at a given point. Before the
// window manager has framed the window only the inside can be placed, and the
// frame becomes known only when the window manager says so: on X11 a property
// change (its extents) or a reparenting. That can be long after the window was
// asked to show, when a box opened during start-up keeps it from being mapped,
// so the placer waits for those events, however long, rather than looking for
// the frame a fixed number of times.
class FramePlacer final : public QAbstractNativeEventFilter {
public:
    explicit FramePlacer(QWidget& window);
    ~FramePlacer() override;
    FramePlacer(const FramePlacer&) = delete;
    FramePlacer& operator=(const FramePlacer&) = delete;

    // The frame's top-left corner from now on; the inside goes there at once.
    void Place(QPoint frameTopLeft);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // Moves the frame into place once its size is known; true when done.
    bool TryPlace();
    void Listen(bool on);

    QWidget& window_;
    std::optional<QPoint> target_;
    bool listening_ = false;
};
