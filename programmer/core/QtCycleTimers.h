#pragma once

#include "CycleTimers.h"

class QTimer;

// CycleTimers over two QTimers owned by the window: its tick timer and a
// single-shot pause timer. Their timeouts go to CycleScheduler::OnTick and
// CycleScheduler::OnPauseEnded.
class QtCycleTimers final : public CycleTimers {
public:
    QtCycleTimers(QTimer& tickTimer, QTimer& pauseTimer);

    void StartTicking(uint32_t intervalMs) override;
    void StopTicking() override;
    void StartPause(uint32_t milliseconds) override;
    void StopPause() override;

private:
    QTimer& tick_;
    QTimer& pause_;
};
