#include "FramePlacer.h"

#include <QGuiApplication>
#include <QMargins>
#include <QTimer>
#include <QWidget>
#include <QWindow>

FramePlacer::FramePlacer(QWidget& window) : window_(window), look_(new QTimer(&window))
{
    look_->setInterval(LookEveryMs);
    QObject::connect(look_, &QTimer::timeout, &window, [this] { TryPlace(); });
}

void FramePlacer::Place(QPoint frameTopLeft)
{
    window_.move(frameTopLeft);
    // Only X11 window managers frame the window this way; elsewhere the
    // inside's place is all there is to give.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    target_ = frameTopLeft;
    look_->start();
}

void FramePlacer::TryPlace()
{
    // The window's own margins: the widget's cached frame may lag.
    QWindow* handle = window_.windowHandle();
    const QMargins frame = handle != nullptr ? handle->frameMargins() : QMargins();
    if (!target_ || frame.isNull())
        return;
    look_->stop();
    handle->setPosition(*target_ + QPoint(frame.left(), frame.top()));
    target_.reset();
}
