#pragma once

#include <QIcon>

// A program's window icon: the icon theme's, so that a theme may replace it,
// else the one built into the program (PNG renders of the same drawing,
// which need no SVG plugin), for a copy that is not installed.
class WindowIcon {
public:
    // name: the icon's name in the theme, which is also the desktop entry's
    // Icon= ("tervalo", "averlin", "tervalo-chart").
    static QIcon Named(const QString& name);

    // The built-in icon alone, at every size it was rendered at.
    static QIcon BuiltIn(const QString& name);
};
