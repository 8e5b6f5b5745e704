#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Keeps a saved window position usable: a position whose title strip no
// longer lies on any screen (a monitor unplugged since, a smaller desktop)
// is moved onto the nearest screen, so the window is never lost.
namespace WindowPlacement {

// Height of the strip along the window's top edge, where the title bar is,
// and how much of it must lie on one screen for the user to grab it.
inline constexpr int TitleStripHeight = 20;
inline constexpr int MinGrabWidth = 40;

// Saved coordinates beyond this are cut to it first, so any number read from
// the settings file gives a valid rectangle.
inline constexpr int MaxCoordinate = 1000000;

// topLeft and size: the outer window at its saved position. screens: the
// available areas of all screens. Returns the top-left to use.
QPoint OnScreen(QPoint topLeft, QSize size, const QList<QRect>& screens);

}  // namespace WindowPlacement
