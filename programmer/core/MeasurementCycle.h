#pragma once

#include "TemperatureDisplay.h"
#include "TemperatureLog.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class LogQueue;
class ThermometerChip;

// What one tick of the measurement asks of the window.
struct CycleTickResult {
    uint8_t step = 0;                           // the step as the tick found it after counting
    std::optional<TemperatureDisplay> display;  // new texts for TEd0..TEd2, if they change
    QByteArray logLine;                         // the line appended or tried; empty if none
    QString error;                              // for the standard error display; empty if none
    QString errorDetail;                        // its second line: the log's full path
    LogAppendResult::Status logStatus = LogAppendResult::Status::Written;  // of the line, if any
    uint32_t pauseMs = 0;                                                  // nonzero: hold the ticks this long
};

// The measurement steps, one per tick of the 300 ms timer: reset, start a
// conversion, two idle ticks while the chip converts, reset again, then read,
// show and log. The pause after a reading is asked for, not taken here, so
// the window keeps answering during it.
class MeasurementCycle {
public:
    static constexpr uint32_t TickIntervalMs = 300;
    static constexpr uint32_t PauseAfterReadingMs = 9000;

    enum Step : uint8_t {
        ResetStep = 1,
        ConvertStep = 2,
        // 3 and 4: the chip converts during these two ticks and the next.
        CheckStep = 5,
        ReadStep = 6,
    };

    using DateTimeSource = std::function<QDateTime()>;

    MeasurementCycle(ThermometerChip& chip, LogQueue& log, DateTimeSource now);

    // Counts the step on (wrapping 255 -> 0) and does that step's bus work.
    CycleTickResult Tick();

    // The step the latest tick did; 0 before the first, and after a reading,
    // a failure or a restart.
    uint8_t Step() const { return step_; }
    // The next tick is step 1: after a device command, or a new start.
    void Restart() { step_ = 0; }
    // The next tick counts on from step; for a cycle taken up mid-way.
    void SetStep(uint8_t step) { step_ = step; }

private:
    void Blank(CycleTickResult& result);
    void ReadAndLog(CycleTickResult& result);

    ThermometerChip& chip_;
    LogQueue& log_;
    DateTimeSource now_;
    uint8_t step_ = 0;
};
