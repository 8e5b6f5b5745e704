#pragma once

#include <QString>

#include <cstdint>

// What the session asks of its front end: the window shows it in its controls
// and boxes, a terminal prints it. Every call comes from the thread that drives
// the session.
class SessionView {
public:
    virtual ~SessionView() = default;

    // No port: device controls off, caption back to the application title.
    virtual void DisableDeviceControls() = 0;
    // Blanks the four threshold fields and the reading.
    virtual void ClearReadings() = 0;
    // Whether port 1..4 may be chosen.
    virtual void SetPortAvailable(int port, bool available) = 0;
    // Which port carries the check mark; 0: none.
    virtual void MarkPort(int port) = 0;
    // A port was opened: Close Port and the device commands on, the caption
    // names the port.
    virtual void ShowPortOpened(int port) = 0;
    // Thresholds read from the chip, in user order: the fields show them and
    // are switched on with the Thermostat and 1-Wire commands.
    virtual void ShowThresholds(uint8_t th, uint8_t tl) = 0;

    // Bus work blocks the caller from now until BusWorkEnded.
    virtual void BusWorkStarted() = 0;
    virtual void BusWorkEnded() = 0;

    // True only for an explicit yes.
    virtual bool Confirm(const QString& question) = 0;
    // detail: a second line (the reason), empty for none.
    virtual void Error(const QString& text, const QString& detail) = 0;
    virtual void Information(const QString& text) = 0;
};
