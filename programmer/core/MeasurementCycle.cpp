#include "MeasurementCycle.h"

#include "LogLineFormatter.h"
#include "LogQueue.h"
#include "ThermometerChip.h"

#include <optional>
#include <utility>

MeasurementCycle::MeasurementCycle(ThermometerChip& chip, LogQueue& log, DateTimeSource now)
    : chip_(chip), log_(log), now_(std::move(now))
{
}

CycleTickResult MeasurementCycle::Tick()
{
    // Readings that met the log held by another program go in as soon as it
    // lets go, before the next reading.
    if (log_.Pending() > 0)
        log_.Flush();
    ++step_;
    CycleTickResult result;
    result.step = step_;

    switch (step_) {
    case ResetStep:
        if (!chip_.Reset())
            Blank(result);
        break;
    case ConvertStep:
        // A command whose echoes were lost may not have reached the chip: no
        // reading comes of it, and the next tick starts over.
        if (!chip_.StartConversion())
            Blank(result);
        break;
    case CheckStep:
        // No fresh reset when the last one (perhaps a device command's)
        // already found no chip.
        if (!chip_.Present() || !chip_.Reset())
            Blank(result);
        break;
    case ReadStep:
        ReadAndLog(result);
        break;
    default:
        break;
    }
    return result;
}

void MeasurementCycle::Blank(CycleTickResult& result)
{
    result.display = TemperatureDisplay::Blank();
    step_ = 0;
}

void MeasurementCycle::ReadAndLog(CycleTickResult& result)
{
    const std::optional<uint8_t> raw = chip_.ReadTemperature();
    if (!raw) {
        // A read that timed out is no temperature: nothing is shown or
        // logged, no pause is taken, and the next tick starts over.
        Blank(result);
        return;
    }
    result.display = TemperatureDisplay::FromReading(*raw);
    result.logLine = LogLineFormatter::Format(now_(), *result.display);

    // A failed append is reported, but the cycle goes on as after a logged
    // reading: the next one comes at the usual time and may well be written.
    const LogAppendResult appended = log_.Add(result.logLine);
    result.error = appended.errorText;
    result.logStatus = appended.status;
    if (!appended.Written())
        result.errorDetail = QString::fromStdString(log_.Log().AbsolutePath());
    result.pauseMs = PauseAfterReadingMs;
    step_ = 0;
}
