#include "ProgrammerSession.h"

#include "BusWorkScope.h"
#include "ChipCommands.h"
#include "ComChangeNotifier.h"
#include "LinkTiming.h"
#include "PortName.h"
#include "SerialAdapter.h"
#include "SessionView.h"

#include <QDateTime>

#include <utility>

ProgrammerSession::ProgrammerSession(Services services, SessionView& view)
    : adapter_(services.adapter),
      notifier_(services.notifier),
      view_(view),
      link_(services.adapter, services.clock, state_),
      chip_(link_, services.clock, state_),
      log_(services.clock, std::move(services.logDir)),
      logQueue_(log_),
      cycle_(chip_, state_, logQueue_,
             services.now ? std::move(services.now) : MeasurementCycle::DateTimeSource(&QDateTime::currentDateTime)),
      scheduler_(cycle_, state_, services.timers)
{
}

void ProgrammerSession::ListenForPortChanges()
{
    state_.ComChangeMsg = notifier_.Register([this] { PortsChanged(); });
}

void ProgrammerSession::StartUp()
{
    OfferFreePorts(PortName::NoPort);
    state_.DevicePresent = false;
    view_.ClearReadings();
    OpenPort(state_.SavedPort);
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
    ReleasePort();
    view_.MarkPort(PortName::NoPort);
    scheduler_.Stop();
    view_.DisableDeviceControls();
    if (!PortName::IsPort(n))
        return;

    const std::string name = PortName::Of(n);
    if (!adapter_.OpenCOM(name)) {
        view_.Error(QStringLiteral("Port %1 is not available.").arg(QString::fromStdString(name)), {});
        return;
    }
    state_.CurrentPort = n;
    view_.MarkPort(n);
    notifier_.Post();
    adapter_.SetCOMTo(LinkTiming::ReadIntervalImmediate, 0, 0, 0, 0);
    view_.ShowPortOpened(n);
    RecallOrReport();
}

void ProgrammerSession::ChoosePort(int n)
{
    if (n != state_.CurrentPort)
        OpenPort(n);
    // The mark belongs to the port that is open, whatever the menu did.
    view_.MarkPort(state_.CurrentPort);
}

void ProgrammerSession::ClosePort()
{
    thresholdsShown_ = false;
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

bool ProgrammerSession::RecallNVM()
{
    view_.ClearReadings();
    thresholdsShown_ = chip_.ReadChipSettings();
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
    if (state_.DevicePresent && link_.EchoTooSlowForBytes())
        return SlowAdapterText.arg(link_.LastEchoMs()).arg(LinkTiming::EchoTimeoutMs);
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
    ReportMissingChip();
    return false;
}

void ProgrammerSession::Recall()
{
    RecallOrReport();
    state_.CycleStep = 0;
}

bool ProgrammerSession::Recover(BusWorkScope& busy)
{
    chip_.RestoreOneWireMode();
    if (link_.OneWireReset())
        return true;
    busy.End();
    ReportMissingChip();
    return false;
}

void ProgrammerSession::CheckReadBack(BusWorkScope& busy, const ChipRegisters& written, bool thresholdsWritten)
{
    // What the chip holds now is shown either way; blank fields when it no
    // longer answers.
    const bool read = RecallNVM();
    state_.CycleStep = 0;
    const ChipRegisters& held = chip_.LastRegisters();
    constexpr uint8_t writtenBits = ChipCommands::StatusPOL | ChipCommands::StatusTR;
    const bool kept = read && (held.status & writtenBits) == (written.status & writtenBits)
                      && (!thresholdsWritten || (held.th == written.th && held.tl == written.tl));
    if (kept)
        return;
    busy.End();
    view_.Error(SettingsNotKeptText.arg(QString::fromStdString(PortName::Of(state_.CurrentPort))), MissingChipDetail());
}

void ProgrammerSession::Thermostat()
{
    if (!view_.Confirm(ThermostatQuestion))
        return;
    BusWorkScope busy(view_);
    if (!Recover(busy))
        return;
    if (!thresholdsShown_) {
        // Nothing read on this port: writing now would store values nobody
        // has seen over the chip's own. Show the chip's instead.
        const bool read = RecallNVM();
        state_.CycleStep = 0;
        busy.End();
        if (read)
            view_.Information(ThresholdsNowShownText);
        else
            ReportMissingChip();
        return;
    }
    CheckReadBack(busy, chip_.ProgramThermostat(), true);
}

void ProgrammerSession::OneWire()
{
    if (!view_.Confirm(OneWireQuestion))
        return;
    BusWorkScope busy(view_);
    if (!Recover(busy))
        return;
    uint8_t status = 0;
    if (thresholdsShown_) {
        status = chip_.ReturnToOneWire();
    } else {
        // Nothing read on this port: the polarity comes from the chip itself,
        // not from empty fields, so the output is not silently inverted.
        const std::optional<uint8_t> held = chip_.ReadStatus();
        if (!held || !link_.OneWireReset()) {
            busy.End();
            ReportMissingChip();
            return;
        }
        status = chip_.ReturnToOneWire(*held);
    }
    CheckReadBack(busy, ChipRegisters{0, 0, status}, false);
}

void ProgrammerSession::StartMeasuring()
{
    scheduler_.Start();
}

void ProgrammerSession::StopMeasuring()
{
    scheduler_.Stop();
}

CycleTickResult ProgrammerSession::Tick()
{
    return scheduler_.OnTick();
}

CycleTickResult ProgrammerSession::PauseEnded()
{
    return scheduler_.OnPauseEnded();
}

void ProgrammerSession::ErrorReportClosed()
{
    scheduler_.ErrorReportClosed();
}
