#include "CycleScheduler.h"

#include "CycleTimers.h"

CycleScheduler::CycleScheduler(MeasurementCycle& cycle, CycleTimers& timers) : cycle_(cycle), timers_(timers) {}

void CycleScheduler::Start()
{
    cycle_.Restart();
    timers_.StopPause();
    pausing_ = false;
    timers_.StartTicking(MeasurementCycle::TickIntervalMs);
    running_ = true;
}

void CycleScheduler::Stop()
{
    timers_.StopTicking();
    timers_.StopPause();
    running_ = false;
    pausing_ = false;
}

CycleTickResult CycleScheduler::OnTick()
{
    // A timeout already on its way when the timers were stopped does nothing.
    if (!running_ || pausing_)
        return {};

    CycleTickResult result = cycle_.Tick();
    if (result.pauseMs > 0) {
        timers_.StopTicking();
        timers_.StartPause(result.pauseMs);
        pausing_ = true;
    }
    if (!result.error.isEmpty()) {
        if (reportOpen_)
            result.error.clear();
        else
            reportOpen_ = true;
    }
    return result;
}

CycleTickResult CycleScheduler::OnPauseEnded()
{
    if (!running_ || !pausing_)
        return {};
    pausing_ = false;
    // Restarting the tick timer here keeps the full interval before step 2.
    timers_.StartTicking(MeasurementCycle::TickIntervalMs);
    return OnTick();
}

void CycleScheduler::ErrorReportClosed()
{
    reportOpen_ = false;
}
