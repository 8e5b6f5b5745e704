#pragma once

#include "SessionView.h"

// The view's hourglass for one stretch of bus work; ended at the latest when
// the scope ends, also on an exception.
class BusWorkScope {
public:
    explicit BusWorkScope(SessionView& view) : view_(view) { view_.BusWorkStarted(); }
    ~BusWorkScope() { End(); }
    BusWorkScope(const BusWorkScope&) = delete;
    BusWorkScope& operator=(const BusWorkScope&) = delete;

    // Before a box is shown.
    void End()
    {
        if (active_) {
            active_ = false;
            view_.BusWorkEnded();
        }
    }

private:
    SessionView& view_;
    bool active_ = true;
};
