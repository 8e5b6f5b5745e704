#include "ProgrammerSession.h"

#include "BusWorkScope.h"
#include "Clock.h"
#include "ComChangeNotifier.h"
#include "ErrorText.h"
#include "PortName.h"
#include "SerialAdapter.h"
#include "SessionView.h"

#include <QDateTime>

#include <cstring>
#include <optional>

#include <utility>

ProgrammerSession::ProgrammerSession(Services services, SessionView& view)
    : adapter_(services.adapter),
      notifier_(services.notifier),
      view_(view),
      clock_(services.clock),
      link_(services.adapter, services.clock),
      chip_(link_, services.clock),
      log_(services.clock, std::move(services.logPath), services.logMissing),
      logQueue_(log_),
      cycle_(chip_, logQueue_,
             services.now ? std::move(services.now) : MeasurementCycle::DateTimeSource(&QDateTime::currentDateTime)),
      scheduler_(cycle_, services.timers),
      logWriter_(services.logWriter)
{
}

void ProgrammerSession::ListenForPortChanges()
{
    // A copy that cannot hear the others runs on alone.
    (void)notifier_.Register([this] { PortsChanged(); });
}

void ProgrammerSession::StartUp(int savedPort)
{
    OfferFreePorts(PortName::NoPort);
    view_.ClearReadings();
    OpenPort(savedPort);
}

void ProgrammerSession::ReleasePort()
{
    adapter_.CloseCOM();
    state_.CurrentPort = PortName::NoPort;
    notifier_.Post();
}

void ProgrammerSession::OfferFreePorts(int except)
{
    for (int port = PortName::FirstPort; port <= PortName::LastPort; ++port) {
        if (port != except)
            view_.SetPortAvailable(port, adapter_.AccessCOM(PortName::Of(port)));
    }
}

void ProgrammerSession::OpenPort(int n)
{
    thresholdsShown_ = false;
    lostPort_ = PortName::NoPort;
    ReleasePort();
    view_.MarkPort(PortName::NoPort);
    scheduler_.Stop();
    view_.DisableDeviceControls();
    if (!PortName::IsPort(n))
        return;

    const std::string name = PortName::Of(n);
    if (!adapter_.OpenCOM(name)) {
        view_.Error(PortNotAvailableText.arg(QString::fromStdString(name)), PortReason(n));
        return;
    }
    state_.CurrentPort = n;
    portEverHeld_ = true;
    view_.MarkPort(n);
    notifier_.Post();
    link_.PortOpened();
    view_.ShowPortOpened(n);
    RecallOrReport();
}

void ProgrammerSession::ChoosePort(int n)
{
    if (n != state_.CurrentPort || PortName::IsPort(n))
        OpenPort(n);
    // The mark belongs to the port that is open, whatever the menu did.
    view_.MarkPort(state_.CurrentPort);
}

void ProgrammerSession::ClosePort()
{
    thresholdsShown_ = false;
    lostPort_ = PortName::NoPort;
    ReleasePort();
    view_.MarkPort(PortName::NoPort);
    scheduler_.Stop();
    view_.DisableDeviceControls();
    view_.ClearReadings();
}

void ProgrammerSession::Shutdown()
{
    scheduler_.Stop();
    ReleasePort();
}

void ProgrammerSession::PortsChanged()
{
    // The port held here stays as it is: the library would report it busy.
    OfferFreePorts(state_.CurrentPort);
}

std::optional<int> ProgrammerSession::PortToRemember() const
{
    if (!portEverHeld_)
        return std::nullopt;
    return state_.CurrentPort != PortName::NoPort ? state_.CurrentPort : lostPort_;
}

QString ProgrammerSession::PortReason(int port)
{
    const std::optional<PortDiagnosis> found = adapter_.InspectCOM(PortName::Of(port));
    if (!found)
        return {};
    using Condition = PortDiagnosis::Condition;
    const QString device = QString::fromStdString(found->device);
    const QString system = found->sysError != 0 ? QString::fromLocal8Bit(std::strerror(found->sysError)) : QString();
    QString reason;
    switch (found->condition) {
    case Condition::Free:
        return {};
    case Condition::NotAPort:
        return QStringLiteral("%1 is not one of the ports COM1 to COM4.")
            .arg(QString::fromStdString(PortName::Of(port)));
    case Condition::NoDevice:
        reason = QStringLiteral("no such device (is the adapter plugged in?)");
        break;
    case Condition::NotSerial:
        reason = QStringLiteral("it is not a serial port with a UART behind it");
        break;
    case Condition::NoPermission:
        reason = QStringLiteral(
            "permission denied; join the dialout group (sudo adduser $USER dialout), then "
            "log in again");
        break;
    case Condition::Held:
        reason = found->holderPid > 0 ? QStringLiteral("held by process %1").arg(found->holderPid)
                                      : QStringLiteral("held by another program");
        break;
    case Condition::HeldHere:
        reason = QStringLiteral("held by this program");
        break;
    case Condition::Error:
        reason = system.isEmpty() ? QStringLiteral("it cannot be used") : system;
        break;
    }
    return device.isEmpty() ? reason.left(1).toUpper() + reason.mid(1) + u'.'
                            : QStringLiteral("%1: %2.").arg(device, reason);
}

bool ProgrammerSession::CheckPortLost()
{
    if (state_.CurrentPort == PortName::NoPort || !adapter_.LostCOM())
        return false;
    const int port = state_.CurrentPort;
    // The next start tries the port again, as it would have.
    lostPort_ = port;
    thresholdsShown_ = false;
    ReleasePort();
    view_.MarkPort(PortName::NoPort);
    scheduler_.Stop();
    view_.DisableDeviceControls();
    view_.ClearReadings();
    view_.Error(PortNotAvailableText.arg(QString::fromStdString(PortName::Of(port))), PortReason(port));
    // Offered again once it is back: the menu checks when it opens.
    OfferFreePorts(PortName::NoPort);
    return true;
}

bool ProgrammerSession::PortLostDuringQuestion() const
{
    // The ticks behind the box have closed the port and said so.
    return state_.CurrentPort == PortName::NoPort;
}

bool ProgrammerSession::RecallNVM()
{
    view_.ClearReadings();
    const ThermometerChip::SettingsRead read = chip_.ReadChipSettings({state_.TH, state_.TL});
    state_.TH = read.thresholds.th;
    state_.TL = read.thresholds.tl;
    thresholdsShown_ = read.complete;
    if (thresholdsShown_)
        view_.ShowThresholds(state_.TH, state_.TL);
    return thresholdsShown_;
}

QString ProgrammerSession::DeviceNotFoundText() const
{
    return QStringLiteral("Device is not found on %1.").arg(QString::fromStdString(PortName::Of(state_.CurrentPort)));
}

QString ProgrammerSession::MissingChipDetail() const
{
    // The chip answered the reset, but its bytes did not come back in time.
    if (link_.ChipPresent() && link_.EchoTooSlowForBytes())
        return SlowAdapterText.arg(link_.LastEchoMs()).arg(OneWireLink::EchoDeadlineMs());
    return {};
}

void ProgrammerSession::ReportMissingChip()
{
    view_.Error(DeviceNotFoundText(), MissingChipDetail());
    view_.ClearReadings();
}

bool ProgrammerSession::RecallOrReport()
{
    BusWorkScope busy(view_);
    if (RecallNVM())
        return true;
    busy.End();
    if (!CheckPortLost())
        ReportMissingChip();
    return false;
}

void ProgrammerSession::Recall()
{
    RecallOrReport();
    cycle_.Restart();
}

bool ProgrammerSession::Recover(BusWorkScope& busy)
{
    chip_.RestoreOneWireMode();
    if (link_.OneWireReset())
        return true;
    busy.End();
    if (!CheckPortLost())
        ReportMissingChip();
    return false;
}

void ProgrammerSession::CheckReadBack(BusWorkScope& busy, const ChipRegisters& written, bool thresholdsWritten)
{
    // What the chip holds now is shown either way; blank fields when it no
    // longer answers.
    const bool read = RecallNVM();
    cycle_.Restart();
    if (read && ThermometerChip::Kept(chip_.LastRegisters(), written, thresholdsWritten))
        return;
    busy.End();
    if (CheckPortLost())
        return;
    view_.Error(SettingsNotKeptText.arg(QString::fromStdString(PortName::Of(state_.CurrentPort))), MissingChipDetail());
}

void ProgrammerSession::Thermostat()
{
    if (RunThermostat() == ThermostatStep::ThresholdsRead)
        view_.Information(ThresholdsNowShownText);
}

ProgrammerSession::Programming ProgrammerSession::ProgramThresholds(uint8_t th, uint8_t tl)
{
    // The first round may only read the chip's thresholds; the second writes.
    constexpr int MostRounds = 2;
    for (int round = 0; round < MostRounds; ++round) {
        state_.TH = th;
        state_.TL = tl;
        switch (RunThermostat(round > 0)) {
        case ThermostatStep::Written:
            return Programming::Written;
        case ThermostatStep::Stopped:
            return Programming::NotWritten;
        case ThermostatStep::ThresholdsRead:
            break;
        }
    }
    return Programming::Unread;
}

ProgrammerSession::ThermostatStep ProgrammerSession::RunThermostat(bool asked)
{
    if ((!asked && !view_.Confirm(ThermostatQuestion)) || PortLostDuringQuestion())
        return ThermostatStep::Stopped;
    BusWorkScope busy(view_);
    if (!Recover(busy))
        return ThermostatStep::Stopped;
    if (!thresholdsShown_) {
        // Nothing read on this port: writing now would store values nobody
        // has seen over the chip's own. Show the chip's instead.
        const bool read = RecallNVM();
        cycle_.Restart();
        busy.End();
        if (read)
            return ThermostatStep::ThresholdsRead;
        if (!CheckPortLost())
            ReportMissingChip();
        return ThermostatStep::Stopped;
    }
    const ChipRegisters written = chip_.ProgramThermostat({state_.TH, state_.TL});
    // Until the read-back replaces them, the thresholds are the registers as
    // written: a read-back that fails part-way leaves those behind the blank
    // fields, for Escape to bring back.
    state_.TH = written.th;
    state_.TL = written.tl;
    CheckReadBack(busy, written, true);
    return ThermostatStep::Written;
}

void ProgrammerSession::OneWire()
{
    if (!view_.Confirm(OneWireQuestion) || PortLostDuringQuestion())
        return;
    BusWorkScope busy(view_);
    if (!Recover(busy))
        return;
    uint8_t status = 0;
    if (thresholdsShown_) {
        status = chip_.ReturnToOneWire(Thresholds{state_.TH, state_.TL});
    } else {
        // Nothing read on this port: the polarity comes from the chip itself,
        // not from empty fields, so the output is not silently inverted.
        const std::optional<uint8_t> held = chip_.ReadStatus();
        if (!held || !link_.OneWireReset()) {
            busy.End();
            if (!CheckPortLost())
                ReportMissingChip();
            return;
        }
        status = chip_.ReturnToOneWire(*held);
    }
    CheckReadBack(busy, ChipRegisters{0, 0, status}, false);
}

bool ProgrammerSession::ClaimLog(int port)
{
    const LogAppendResult claim = logQueue_.StartWriting(logWriter_, port);
    if (claim.Written())
        return true;
    logQueue_.EndWriting();
    view_.Error(claim.errorText, {});
    return false;
}

bool ProgrammerSession::StartMeasuring()
{
    if (!ClaimLog(state_.CurrentPort))
        return false;
    cyclesWithoutReading_ = 0;
    readingsStoppedSaid_ = false;
    scheduler_.Start();
    return true;
}

void ProgrammerSession::StopMeasuring()
{
    scheduler_.Stop();
    logQueue_.EndWriting();
}

CycleTickResult ProgrammerSession::Tick()
{
    CycleTickResult result = scheduler_.OnTick();
    // A reading the vanished port could not give is no reading.
    if (CheckPortLost())
        return {};
    NoteCycle(result);
    return result;
}

CycleTickResult ProgrammerSession::PauseEnded()
{
    CycleTickResult result = scheduler_.OnPauseEnded();
    if (CheckPortLost())
        return {};
    NoteCycle(result);
    return result;
}

void ProgrammerSession::NoteCycle(const CycleTickResult& result)
{
    if (!result.logLine.isEmpty()) {
        cyclesWithoutReading_ = 0;
        readingsStoppedSaid_ = false;
        return;
    }
    // A cycle ends without a reading exactly when it blanks the digits.
    if (result.display != TemperatureDisplay::Blank() || ++cyclesWithoutReading_ < CyclesBeforeReadingsStoppedIsSaid
        || readingsStoppedSaid_)
        return;
    // Set first: the ticks go on behind the box.
    readingsStoppedSaid_ = true;
    view_.Error(DeviceNotFoundText(), MissingChipDetail());
}

void ProgrammerSession::ErrorReportClosed()
{
    scheduler_.ErrorReportClosed();
}

size_t ProgrammerSession::FlushLog(uint32_t budgetMs)
{
    const uint32_t start = clock_.TickCount();
    while (!logQueue_.Flush()) {
        if (clock_.TickCount() - start >= budgetMs)
            break;
        clock_.Sleep(LogFlushRetryMs);
    }
    return logQueue_.Pending();
}

ProgrammerSession::LogReport ProgrammerSession::RetryLog()
{
    if (logQueue_.Pending() == 0 || (scheduler_.Running() && !scheduler_.Pausing()))
        return {};
    const size_t givenUpBefore = logQueue_.GivenUp();
    if (logQueue_.Flush() || logQueue_.GivenUp() == givenUpBefore)
        return {};
    // No reading follows to tell it, as one would while measuring.
    return {logQueue_.LastFailure().errorText, QString::fromStdString(log_.AbsolutePath())};
}

ProgrammerSession::LogReport ProgrammerSession::WriteLogAtExit()
{
    if (logQueue_.Pending() == 0)
        return {};
    const size_t givenUpBefore = logQueue_.GivenUp();
    {
        BusWorkScope busy(view_);
        FlushLog(LogWaitAtExitMs);
    }
    // Given up now, so the box that says so stays true: nothing behind it
    // writes them after all.
    logQueue_.GiveUp();
    const size_t lost = logQueue_.GivenUp() - givenUpBefore;
    if (lost == 0)
        return {};
    const QString count = lost == 1 ? OneReadingNotWrittenText : ReadingsNotWrittenText.arg(lost);
    return {count + u' ' + ErrorText::ForDisplay(logQueue_.LastFailure().errorText),
            QString::fromStdString(log_.AbsolutePath())};
}
