#include "FramePlacer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>

namespace {

// X11 events after which the window manager's frame may have become known:
// its extents are a property of the window, and framing reparents it.
constexpr uint8_t XcbReparentNotify = 21;
constexpr uint8_t XcbConfigureNotify = 22;
constexpr uint8_t XcbPropertyNotify = 28;
// The top bit marks an event sent by another client.
constexpr uint8_t XcbSentEventBit = 0x80;

// The first byte of every X11 event is its type.
bool MayBringTheFrame(void* message)
{
    const uint8_t type = *static_cast<const uint8_t*>(message) & static_cast<uint8_t>(~XcbSentEventBit);
    return type == XcbReparentNotify || type == XcbConfigureNotify || type == XcbPropertyNotify;
}

}  // namespace

FramePlacer::FramePlacer(QWidget& window) : window_(window) {}

FramePlacer::~FramePlacer()
{
    Listen(false);
}

void FramePlacer::Listen(bool on)
{
    if (on == listening_ || QCoreApplication::instance() == nullptr)
        return;
    listening_ = on;
    if (on)
        QCoreApplication::instance()->installNativeEventFilter(this);
    else
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void FramePlacer::Place(QPoint frameTopLeft)
{
    window_.move(frameTopLeft);
    // Only X11 tells of a frame this way; elsewhere the inside's place is all
    // there is to give.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    target_ = frameTopLeft;
    if (!TryPlace())
        Listen(true);
}

bool FramePlacer::TryPlace()
{
    // The window's own margins: the widget's cached frame may lag.
    QWindow* handle = window_.windowHandle();
    const QMargins frame = handle != nullptr ? handle->frameMargins() : QMargins();
    if (!target_ || frame.isNull())
        return false;
    handle->setPosition(*target_ + QPoint(frame.left(), frame.top()));
    target_.reset();
    Listen(false);
    return true;
}

bool FramePlacer::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    (void)result;
    if (target_ && eventType == "xcb_generic_event_t" && MayBringTheFrame(message)) {
        // The event is handled after this filter: the margins are asked once
        // it has been.
        QPointer<QWidget> window(&window_);
        QTimer::singleShot(0, &window_, [this, window] {
            if (window)
                TryPlace();
        });
    }
    return false;
}
