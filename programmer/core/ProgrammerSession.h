#pragma once

#include "CycleScheduler.h"
#include "MeasurementCycle.h"
#include "OneWireLink.h"
#include "ProgrammerState.h"
#include "TemperatureLog.h"
#include "ThermometerChip.h"

#include <QString>

#include <string>

class Clock;
class ComChangeNotifier;
class CycleTimers;
class SerialAdapter;
class SessionView;

// The programmer's port and chip flow, below any window: opening and closing
// ports, the notice to the other copies, Recall, Thermostat and 1-Wire with
// their confirmations and errors, and the measurement cycle. It asks its view
// for confirmations and shows results through it, so it runs the same under
// the window, on a terminal and in tests.
class ProgrammerSession {
public:
    static inline const QString ThermostatQuestion = QStringLiteral("Write NVM and enter thermostat mode ?");
    static inline const QString OneWireQuestion = QStringLiteral("Return to 1-Wire mode?");

    struct Services {
        SerialAdapter& adapter;
        Clock& clock;
        ComChangeNotifier& notifier;
        CycleTimers& timers;
        // Folder of the temperature log; empty: the working directory.
        std::string logDir = {};
        // Date and time of a reading; empty: the system clock.
        MeasurementCycle::DateTimeSource now = {};
    };

    ProgrammerSession(Services services, SessionView& view);

    ProgrammerSession(const ProgrammerSession&) = delete;
    ProgrammerSession& operator=(const ProgrammerSession&) = delete;

    // Starts hearing the other copies' notices; they re-check the free ports.
    void ListenForPortChanges();
    // Start-up after the settings are loaded: offers the free ports, then
    // opens State.SavedPort.
    void StartUp();

    // Closes whatever port is open, then opens port n (none for 0) and looks
    // for the chip there.
    void OpenPort(int n);
    // A port chosen from the menu; 0 for an entry that is none of the four.
    void ChoosePort(int n);
    void ClosePort();
    // Before the program ends (after its settings are saved): releases the port.
    void Shutdown();
    // Another copy (or this one) took or released a port.
    void PortsChanged();

    // Reads the chip's thresholds and shows them; false when it did not answer.
    bool RecallNVM();
    // The three device commands.
    void Recall();
    void Thermostat();
    void OneWire();

    // The measurement cycle on the front end's timers.
    void StartMeasuring();
    void StopMeasuring();
    CycleTickResult Tick();
    CycleTickResult PauseEnded();
    // The front end has closed the error report of an earlier result.
    void ErrorReportClosed();
    bool Measuring() const { return scheduler_.Running(); }

    ProgrammerState& State() { return state_; }
    const ProgrammerState& State() const { return state_; }
    OneWireLink& Link() { return link_; }
    ThermometerChip& Chip() { return chip_; }
    TemperatureLog& Log() { return log_; }
    CycleScheduler& Scheduler() { return scheduler_; }

    // "Device is not found on COMn." for the open port.
    QString DeviceNotFoundText() const;

private:
    // Releases the port and tells the other copies.
    void ReleasePort();
    // Offers every port but except that nobody holds.
    void OfferFreePorts(int except);
    // Reads and shows the chip; when it does not answer, says so and blanks
    // the fields. The hourglass covers the bus work.
    bool RecallOrReport();
    void ReportMissingChip();
    // Thermostat and 1-Wire: confirmation, mode recovery, the write, the
    // read-back.
    void RunModeCommand(const QString& question, void (ThermometerChip::*write)());

    SerialAdapter& adapter_;
    ComChangeNotifier& notifier_;
    SessionView& view_;
    ProgrammerState state_;
    OneWireLink link_;
    ThermometerChip chip_;
    TemperatureLog log_;
    MeasurementCycle cycle_;
    CycleScheduler scheduler_;
};
