#include "MeasureRun.h"

#include "ExitStatus.h"
#include "MessagePrinter.h"
#include "PortName.h"
#include "PortOpener.h"
#include "ProgrammerSession.h"
#include "ReadingFormatter.h"
#include "TemperatureLog.h"
#include "TerminalView.h"

#include <ostream>

MeasureRun::MeasureRun(ProgrammerSession& session, TerminalView& view, std::ostream& out, MessagePrinter& errors,
                       Settings settings)
    : session_(session), view_(view), out_(out), errors_(errors), settings_(settings)
{
}

bool MeasureRun::Start(int port)
{
    if (!PortOpener::Open(session_, view_, errors_, port))
        return Finish(true);
    // A measurement needs a chip in one-wire mode: the window shows the
    // same error here, but a run with nobody to press Start again ends.
    const std::vector<TerminalView::Message> messages = view_.TakeMessages();
    if (!session_.ThresholdsShown()) {
        errors_.Print(messages);
        return Finish(true);
    }
    session_.StartMeasuring();
    return true;
}

bool MeasureRun::Take(const CycleTickResult& result)
{
    if (over_)
        return false;
    if (!result.logLine.isEmpty()) {
        TakeReading(result);
    } else if (result.display && *result.display == TemperatureDisplay::Blank()) {
        // The window shows dashes and goes on; said once, not every tick.
        if (!chipMissing_)
            errors_.Line(session_.DeviceNotFoundText());
        chipMissing_ = true;
    } else if (!result.error.isEmpty()) {
        errors_.Line(result.error);
        session_.ErrorReportClosed();
    }

    // The session ends the cycle itself only when the port's device has
    // gone; what it said is the reason. The service manager starts the run
    // again, and it measures once the port is back.
    if (!session_.Measuring()) {
        errors_.Print(view_.TakeMessages());
        return Finish(true);
    }
    if (settings_.count > 0 && readings_ >= settings_.count)
        return Finish(false);
    return true;
}

void MeasureRun::TakeReading(const CycleTickResult& result)
{
    ++readings_;
    chipMissing_ = false;
    const bool missingIsOff = settings_.missingLogIsOff && result.error == TemperatureLog::FileNotFoundText;
    const bool logged = result.error.isEmpty();
    if (settings_.json) {
        const QString port = QString::fromStdString(PortName::Of(session_.State().CurrentPort));
        out_ << ReadingFormatter::Json(port, result.logLine, result.display.value_or(TemperatureDisplay{}), logged);
    } else {
        out_ << ReadingFormatter::Text(result.logLine);
    }
    out_ << std::flush;
    if (logged)
        return;
    if (!missingIsOff) {
        errors_.Line(QStringLiteral("the reading was not logged: %1").arg(result.error));
        failed_ = true;
    }
    // Nobody keeps a box open here: every later failure is said too.
    session_.ErrorReportClosed();
}

void MeasureRun::Stop()
{
    Finish(false);
}

void MeasureRun::Abort(const QString& reason)
{
    errors_.Line(reason);
    Finish(true);
}

bool MeasureRun::Finish(bool failed)
{
    failed_ = failed_ || failed;
    over_ = true;
    session_.StopMeasuring();
    return false;
}

int MeasureRun::Status() const
{
    return failed_ ? ExitStatus::Failed : ExitStatus::Done;
}
