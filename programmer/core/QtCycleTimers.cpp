#include "QtCycleTimers.h"

#include <QTimer>

QtCycleTimers::QtCycleTimers(QTimer& tickTimer, QTimer& pauseTimer) : tick_(tickTimer), pause_(pauseTimer)
{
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
