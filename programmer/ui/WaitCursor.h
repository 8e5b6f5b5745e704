#pragma once

#include <QGuiApplication>

// The hourglass over the window while bus work blocks it; restored at the
// latest when the handler's scope ends, also on an exception.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { Restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Back to the normal cursor before the handler shows a box.
    void Restore()
    {
        if (active_) {
            QGuiApplication::restoreOverrideCursor();
            active_ = false;
        }
    }

private:
    bool active_ = true;
};
