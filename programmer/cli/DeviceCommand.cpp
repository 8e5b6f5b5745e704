#include "DeviceCommand.h"

#include "ByteDisplay.h"
#include "ChipReport.h"
#include "ExitStatus.h"
#include "MessagePrinter.h"
#include "PortName.h"
#include "PortOpener.h"
#include "ProgrammerSession.h"

#include <algorithm>
#include <ostream>

namespace {

using Message = TerminalView::Message;

bool HasError(const std::vector<Message>& messages)
{
    return std::any_of(messages.begin(), messages.end(),
                       [](const Message& m) { return m.kind == Message::Kind::Error; });
}

QString Threshold(uint8_t byte)
{
    return QStringLiteral("%1 \u00B0C (%2)").arg(ByteDisplay::Decimal(byte), ByteDisplay::Hex(byte));
}

}  // namespace

DeviceCommand::DeviceCommand(ProgrammerSession& session, TerminalView& view, Output output)
    : session_(session), view_(view), output_(output)
{
}

int DeviceCommand::Read(int port)
{
    if (!PortOpener::Open(session_, view_, output_.errors, port))
        return ExitStatus::Failed;
    // Opening the port has read the chip, as choosing it in the window does.
    const std::vector<Message> messages = view_.TakeMessages();
    if (!session_.ThresholdsShown())
        return Fail(messages);
    return Succeed();
}

int DeviceCommand::Program(int port, uint8_t th, uint8_t tl)
{
    if (!PortOpener::Open(session_, view_, output_.errors, port))
        return ExitStatus::Failed;
    // A chip running as a thermostat does not answer when the port opens; the
    // command's own recovery brings it back, so that is no failure yet.
    (void)view_.TakeMessages();
    if (output_.interactive)
        output_.errors.Line(QStringLiteral("to be written on %1: TH %2, TL %3.")
                                .arg(QString::fromStdString(PortName::Of(port)), Threshold(th), Threshold(tl)));

    const ProgrammerSession::Programming programmed = session_.ProgramThresholds(th, tl);
    if (view_.Declined())
        return Declined();
    const std::vector<Message> messages = view_.TakeMessages();
    if (HasError(messages))
        return Fail(messages);
    if (programmed != ProgrammerSession::Programming::Unread)
        return Succeed();
    return Fail(
        {{Message::Kind::Error, QStringLiteral("the chip's thresholds could not be read: nothing was written."), {}}});
}

int DeviceCommand::OneWire(int port)
{
    if (!PortOpener::Open(session_, view_, output_.errors, port))
        return ExitStatus::Failed;
    (void)view_.TakeMessages();
    session_.OneWire();
    if (view_.Declined())
        return Declined();
    const std::vector<Message> messages = view_.TakeMessages();
    if (HasError(messages))
        return Fail(messages);
    return Succeed();
}

int DeviceCommand::Succeed()
{
    const ProgrammerState& state = session_.State();
    const ChipReport report(state.CurrentPort, state.TH, state.TL, session_.Chip().LastRegisters());
    output_.out << (output_.json ? report.Json() : report.Text()) << std::flush;
    return ExitStatus::Done;
}

int DeviceCommand::Fail(const std::vector<Message>& messages)
{
    output_.errors.Print(messages);
    return ExitStatus::Failed;
}

int DeviceCommand::Declined()
{
    output_.errors.Line(QStringLiteral("nothing was written."));
    return ExitStatus::Failed;
}
