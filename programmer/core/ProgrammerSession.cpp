#include "ProgrammerSession.h"

#include "BusWorkScope.h"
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
      cycle_(chip_, state_, log_,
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
    if (!chip_.ReadChipSettings())
        return false;
    view_.ShowThresholds(state_.TH, state_.TL);
    return true;
}

QString ProgrammerSession::DeviceNotFoundText() const
{
    return QStringLiteral("Device is not found on %1.").arg(QString::fromStdString(PortName::Of(state_.CurrentPort)));
}

void ProgrammerSession::ReportMissingChip()
{
    view_.Error(DeviceNotFoundText(), {});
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

void ProgrammerSession::Thermostat()
{
    RunModeCommand(ThermostatQuestion, &ThermometerChip::ProgramThermostat);
}

void ProgrammerSession::OneWire()
{
    RunModeCommand(OneWireQuestion, &ThermometerChip::ReturnToOneWire);
}

void ProgrammerSession::RunModeCommand(const QString& question, void (ThermometerChip::*write)())
{
    if (!view_.Confirm(question))
        return;
    BusWorkScope busy(view_);
    chip_.RestoreOneWireMode();
    if (!link_.OneWireReset()) {
        busy.End();
        ReportMissingChip();
        return;
    }
    (chip_.*write)();
    // Shows what the chip holds now; a failure leaves the fields blank.
    RecallNVM();
    state_.CycleStep = 0;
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
