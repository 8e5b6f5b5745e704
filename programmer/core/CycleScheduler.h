#pragma once

#include "MeasurementCycle.h"

class CycleTimers;

// Runs the measurement on the window's timers. After a logged reading the
// tick timer is held for the pause instead of the thread sleeping, so the
// window repaints and takes input meanwhile; when the pause ends the tick
// that fell due runs at once and the ticks go on.
//
// Error reports are kept from piling up: while the window shows one, later
// failures are not reported again.
class CycleScheduler {
public:
    CycleScheduler(MeasurementCycle& cycle, CycleTimers& timers);

    // StartB went down: a fresh cycle, step 1 on the next tick.
    void Start();
    // StartB went up, the port went away or the window closes: no more
    // ticks, and a pause under way is dropped.
    void Stop();

    // The tick timer's timeout.
    CycleTickResult OnTick();
    // The pause timer's timeout.
    CycleTickResult OnPauseEnded();

    // The window has closed the error display for an earlier result.
    void ErrorReportClosed();

    bool Running() const { return running_; }
    bool Pausing() const { return pausing_; }

private:
    MeasurementCycle& cycle_;
    CycleTimers& timers_;
    bool running_ = false;
    bool pausing_ = false;
    bool reportOpen_ = false;
};
