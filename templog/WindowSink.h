#pragma once

#include "WindowAverage.h"

// Takes the averager's windows one by one as they become final, so that no run
// has to hold them all.
class WindowSink {
public:
    virtual ~WindowSink() = default;
    // A window that no later record can change, in log order.
    virtual void WindowClosed(const WindowAverage& window) = 0;
};
