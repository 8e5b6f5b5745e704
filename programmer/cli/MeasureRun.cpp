#include "MeasureRun.h"

#include "ExitStatus.h"
#include "LogTarget.h"
#include "MessagePrinter.h"
#include "PortName.h"
#include "PortOpener.h"
#include "ReadingFormatter.h"
#include "TerminalView.h"

#include <ostream>

MeasureRun::MeasureRun(ProgrammerSession& session, TerminalView& view, std::ostream& out, MessagePrinter& errors,
                       Settings settings, const LogTarget& log)
    : session_(session), view_(view), out_(out), errors_(errors), settings_(settings), log_(log)
{
}

bool MeasureRun::Start(int port)
{
    // Another logger on the log: refused before the port is touched (opening
    // it would cut the chip's supply for a moment).
    if (!session_.ClaimLog(port)) {
        errors_.Print(view_.TakeMessages());
        return Finish(true);
    }
    if (!PortOpener::Open(session_, view_, errors_, port))
        return Finish(true);
    // A measurement needs a chip in one-wire mode: the window shows the same
    // error here, but a run with nobody to press Start again ends.
    const std::vector<TerminalView::Message> messages = view_.TakeMessages();
    if (!session_.ThresholdsShown()) {
        errors_.Print(messages);
        return Finish(true);
    }
    if (!session_.StartMeasuring()) {
        errors_.Print(view_.TakeMessages());
        return Finish(true);
    }
    return true;
}

bool MeasureRun::Take(const CycleTickResult& result)
{
    if (over_)
        return false;
    // No box to close: what the session says about the log is told here, as
    // each reading is printed.
    if (!result.error.isEmpty())
        session_.ErrorReportClosed();

    if (!result.logLine.isEmpty()) {
        TakeReading(result);
    } else if (result.display && *result.display == TemperatureDisplay::Blank()) {
        // The window shows dashes and goes on; said once, not every tick.
        if (!chipMissing_)
            errors_.Line(session_.DeviceNotFoundText());
        chipMissing_ = true;
        // The session's own word after a few such cycles is this same line.
        (void)view_.TakeMessages();
    }

    // The session ends the cycle itself only when the port's device has gone;
    // what it said is the reason. Under the service manager the run is
    // started again, and measures once the port is back.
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
    QString error;
    const Logged logged = Appended(result, error);
    if (settings_.json) {
        const QString port = QString::fromStdString(PortName::Of(session_.State().CurrentPort));
        out_ << formatter_.Json(port, result.logLine, result.display.value_or(TemperatureDisplay{}), NameOf(logged),
                                error);
    } else {
        out_ << ReadingFormatter::Text(result.logLine);
    }
    out_ << std::flush;
    if (logged == Logged::Failed) {
        errors_.Line(QStringLiteral("the reading was not logged: %1").arg(error), log_.Path());
        failed_ = true;
    }
}

MeasureRun::Logged MeasureRun::Appended(const CycleTickResult& result, QString& error)
{
    if (result.logStatus == LogAppendResult::Status::FileNotFound) {
        if (log_.MissingIsOff())
            return Logged::Off;
        // --log promised a log, and the session could not make it again: the
        // reason, as the check before the run says it.
        error = log_.Recreate().value_or(result.error);
        return Logged::Failed;
    }
    if (!result.error.isEmpty()) {
        error = result.error;
        return Logged::Failed;
    }
    return session_.LogWaiting() > 0 ? Logged::Waiting : Logged::Written;
}

const char* MeasureRun::NameOf(Logged logged)
{
    switch (logged) {
    case Logged::Written:
        return "written";
    case Logged::Waiting:
        return "waiting";
    case Logged::Off:
        return "off";
    case Logged::Failed:
        break;
    }
    return "failed";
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
    if (!over_) {
        over_ = true;
        session_.StopMeasuring();
        WriteWaiting();
    }
    return false;
}

void MeasureRun::WriteWaiting()
{
    if (const size_t waiting = session_.FlushLog(FinalWriteBudgetMs); waiting > 0) {
        errors_.Line(QStringLiteral("%1 reading(s) could not be logged before the end").arg(waiting), log_.Path());
        failed_ = true;
    }
}

int MeasureRun::Status() const
{
    return failed_ ? ExitStatus::Failed : ExitStatus::Done;
}
