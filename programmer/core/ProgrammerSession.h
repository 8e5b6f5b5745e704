#pragma once

#include "CycleScheduler.h"
#include "LogQueue.h"
#include "MeasurementCycle.h"
#include "OneWireLink.h"
#include "ProgrammerState.h"
#include "TemperatureLog.h"
#include "ThermometerChip.h"

#include <QString>

#include <optional>
#include <string>

class Clock;
class ComChangeNotifier;
class CycleTimers;
class SerialAdapter;
class SessionView;
class BusWorkScope;

// The programmer's port and chip flow, below any window: opening and closing
// ports, the notice to the other copies, Recall, Thermostat and 1-Wire with
// their confirmations and errors, and the measurement cycle. It asks its view
// for confirmations and shows results through it, so it runs the same under
// the window, on a terminal and in tests.
class ProgrammerSession {
public:
    static inline const QString ThermostatQuestion = QStringLiteral("Write NVM and enter thermostat mode ?");
    static inline const QString OneWireQuestion = QStringLiteral("Return to 1-Wire mode?");
    // Thermostat with no thresholds read on this port: what the chip holds is
    // shown instead of writing values nobody has seen.
    static inline const QString ThresholdsNowShownText = QStringLiteral(
        "The thresholds stored in the chip are now shown. Check them, then choose Thermostat again "
        "to write them.");
    // %1: the port's name.
    static inline const QString SettingsNotKeptText = QStringLiteral("The chip on %1 did not keep the new settings.");
    // Cycles in a row without a reading before the user is told: one or two
    // can be a glitch, three (about 2 s) are not.
    static constexpr int CyclesBeforeReadingsStoppedIsSaid = 3;
    static inline const QString PortNotAvailableText = QStringLiteral("Port %1 is not available.");
    // %1: the echo time in ms, %2: the deadline of a byte.
    static inline const QString SlowAdapterText = QStringLiteral(
        "The adapter answers too slowly: the echo of one character took %1 ms, and a byte needs "
        "eight of them within %2 ms. See \"Serial adapter latency\" in the README.");

    struct Services {
        SerialAdapter& adapter;
        Clock& clock;
        ComChangeNotifier& notifier;
        CycleTimers& timers;
        // The temperature log; empty: История.txt in the working directory.
        std::string logPath = {};
        // Date and time of a reading; empty: the system clock.
        MeasurementCycle::DateTimeSource now = {};
        // What a missing log means: logging is off (the window), or the log is
        // made (a log named on the command line).
        TemperatureLog::WhenMissing logMissing = TemperatureLog::WhenMissing::LoggingOff;
        // Who this program is to another logger refused the log.
        LogClaim::Program logWriter = LogClaim::Program::Tervalo;
    };

    ProgrammerSession(Services services, SessionView& view);

    ProgrammerSession(const ProgrammerSession&) = delete;
    ProgrammerSession& operator=(const ProgrammerSession&) = delete;

    // Starts hearing the other copies' notices; they re-check the free ports.
    void ListenForPortChanges();
    // Start-up after the settings are loaded: offers the free ports, then
    // opens the saved port (none for 0).
    void StartUp(int savedPort);

    // Closes whatever port is open, then opens port n (none for 0) and looks
    // for the chip there.
    void OpenPort(int n);
    // A port chosen from the menu; 0 for an entry that is none of the four.
    // Choosing the open port opens it again, which also brings back one whose
    // device went away and came back.
    void ChoosePort(int n);
    void ClosePort();
    // Before the program ends (after its settings are saved): releases the port.
    void Shutdown();
    // Another copy (or this one) took or released a port, or the user is about
    // to choose one: ports plugged in or freed since are offered.
    void PortsChanged();
    // The port to open at the next start: the open one, or the one whose
    // device went away while it was open; none when this copy never held a
    // port, whose saved one then stays as it was.
    std::optional<int> PortToRemember() const;
    // The second line of "Port COMn is not available.": the device and the
    // system's reason, when the library can tell them.
    QString PortReason(int port);

    // Reads the chip's thresholds and shows them; false when it did not answer.
    bool RecallNVM();
    // The three device commands.
    void Recall();
    void Thermostat();
    void OneWire();

    // What ProgramThresholds did.
    enum class Programming {
        Written,     // written and read back (a read-back that differs is said as an error)
        NotWritten,  // declined, or why said through the view
        Unread,      // the chip's thresholds could not be read first; nothing said
    };
    // Thermostat with the thresholds given in place of the fields, for a front
    // end without fields (the command line): asked once. When nothing was read
    // on this port, the chip's thresholds are read first (what Thermostat
    // would show), then the given ones written, as typing them in and
    // choosing Thermostat again does.
    Programming ProgramThresholds(uint8_t th, uint8_t tl);

    // The measurement cycle on the front end's timers. Start first makes this
    // program the log's one writer, on the open port: while another logger
    // writes the log, that is said (the standard error display) and measuring
    // does not start (false). Stop lets the log go once no reading waits.
    bool StartMeasuring();
    void StopMeasuring();
    // The claim alone, on port, before the port is opened; false (said) while
    // another logger writes the log.
    bool ClaimLog(int port);
    CycleTickResult Tick();
    CycleTickResult PauseEnded();
    // The front end has closed the error report of an earlier result.
    void ErrorReportClosed();
    // Before the program ends: writes the readings still waiting for the log
    // (held by another program, say), trying again every LogFlushRetryMs for
    // up to budgetMs on the session's clock. At least one try, even with no
    // budget. Returns how many are still waiting.
    size_t FlushLog(uint32_t budgetMs);
    // Readings waiting for the log.
    size_t LogWaiting() const { return logQueue_.Pending(); }
    bool Measuring() const { return scheduler_.Running(); }

    // A failure of the log for the standard error display: its text, and the
    // log's full path as the second line. No text: nothing to show.
    struct LogReport {
        QString text;
        QString detail;
    };
    // The front end's retry timer, every LogRetryIntervalMs whatever the
    // session does: while no measuring tick is due (after Stop, in the pause
    // after a reading, with the port closed or gone) the readings waiting for
    // the log are tried once more; the ticks try them before each step. What
    // to show when they had to be given up (logging went off meanwhile).
    LogReport RetryLog();
    // Before the program ends, after its settings are saved: the readings
    // still waiting are written, waiting up to LogWaitAtExitMs for the log
    // under the hourglass. Those that cannot be are given up, and the report
    // says how many and why.
    LogReport WriteLogAtExit();

    // How often FlushLog tries the log again. A report run holds the lock for
    // one load of the log, some tens of ms for a year of readings.
    static constexpr uint32_t LogFlushRetryMs = 50;
    // Between ticks a waiting reading goes in within a second of the log
    // being let go; a try holds the window up for at most
    // LogQueue::AttemptLockBudgetMs.
    static constexpr uint32_t LogRetryIntervalMs = 1000;
    // A report run holds the lock for tens of ms and waits at most a second
    // for it itself, so 5 s outlasts several runs back to back on a slow
    // disk; a lock held longer is a stuck program or a full disk, which no
    // wait mends, and a window that stays longer after Exit looks hung.
    static constexpr uint32_t LogWaitAtExitMs = 5000;
    // Readings given up at exit; the reason follows as a sentence of its own.
    static inline const QString OneReadingNotWrittenText =
        QStringLiteral("1 reading was not written to the temperature log.");
    static inline const QString ReadingsNotWrittenText =  // %1: how many, 2 or more
        QStringLiteral("%1 readings were not written to the temperature log.");

    ProgrammerState& State() { return state_; }
    const ProgrammerState& State() const { return state_; }
    OneWireLink& Link() { return link_; }
    ThermometerChip& Chip() { return chip_; }
    MeasurementCycle& Cycle() { return cycle_; }
    TemperatureLog& Log() { return log_; }
    CycleScheduler& Scheduler() { return scheduler_; }

    // "Device is not found on COMn." for the open port.
    QString DeviceNotFoundText() const;
    // The fields hold thresholds read from the chip on this port.
    bool ThresholdsShown() const { return thresholdsShown_; }

private:
    // Releases the port and tells the other copies.
    void ReleasePort();
    // When the open port's device has gone: closes it, says so once, and
    // leaves the no-port state; true then.
    bool CheckPortLost();
    // After a question: the port went away while it was open.
    bool PortLostDuringQuestion() const;
    // Offers every port but except that nobody holds.
    void OfferFreePorts(int except);
    // Says once that readings have stopped, after a few cycles in a row
    // without one; a reading makes the next spell worth saying again.
    void NoteCycle(const CycleTickResult& result);
    // Reads and shows the chip; when it does not answer, says so and blanks
    // the fields. The hourglass covers the bus work.
    bool RecallOrReport();
    void ReportMissingChip();
    // Why the chip did not answer, when the link can tell: a second line for
    // the box, or empty.
    QString MissingChipDetail() const;
    // Thermostat's work: whether it wrote the fields, showed the chip's
    // thresholds instead, or neither.
    enum class ThermostatStep { Written, ThresholdsRead, Stopped };
    // asked: the question was answered before (the second round of ProgramThresholds).
    ThermostatStep RunThermostat(bool asked = false);
    // Thermostat and 1-Wire, once confirmed: the mode recovery and a reset
    // that must find the chip; false (reported) when it does not.
    bool Recover(BusWorkScope& busy);
    // The read-back after a write: shows what the chip holds, and says so
    // when it is not what was written (under mask, for the status).
    void CheckReadBack(BusWorkScope& busy, const ChipRegisters& written, bool thresholdsWritten);

    SerialAdapter& adapter_;
    ComChangeNotifier& notifier_;
    SessionView& view_;
    Clock& clock_;
    ProgrammerState state_;
    OneWireLink link_;
    ThermometerChip chip_;
    TemperatureLog log_;
    LogQueue logQueue_;
    MeasurementCycle cycle_;
    CycleScheduler scheduler_;
    bool thresholdsShown_ = false;
    int lostPort_ = 0;
    bool portEverHeld_ = false;
    LogClaim::Program logWriter_;
    int cyclesWithoutReading_ = 0;
    bool readingsStoppedSaid_ = false;
};
