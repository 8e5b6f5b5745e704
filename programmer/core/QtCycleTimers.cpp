#include "QtCycleTimers.h"

#include <QTimer>

QtCycleTimers::QtCycleTimers(QTimer& tickTimer, QTimer& pauseTimer) : tick_(tickTimer), pause_(pauseTimer)
{
    // Coarse timers may fire up to 5 % late, and the lateness adds up over
    // the pause and the ticks of every cycle: 11 s instead of 10.5 s.
    tick_.setTimerType(Qt::PreciseTimer);
    pause_.setTimerType(Qt::PreciseTimer);
    tick_.setSingleShot(false);
    pause_.setSingleShot(true);
}

void QtCycleTimers::StartTicking(uint32_t intervalMs)
{
    tick_.start(static_cast<int>(intervalMs));
}

void QtCycleTimers::StopTicking()
{
    tick_.stop();
}

void QtCycleTimers::StartPause(uint32_t milliseconds)
{
    pause_.start(static_cast<int>(milliseconds));
}

void QtCycleTimers::StopPause()
{
    pause_.stop();
}
