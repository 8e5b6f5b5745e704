#include "CliProgram.h"

#include "CommandLine.h"
#include "DeviceCommand.h"
#include "ExitStatus.h"
#include "HelpText.h"
#include "LogTarget.h"
#include "MeasureRun.h"
#include "MessagePrinter.h"
#include "PortInspector.h"
#include "PortsCommand.h"
#include "ProgramCommandLine.h"
#include "ProgrammerSession.h"
#include "QtCycleTimers.h"
#include "SilentComChangeNotifier.h"
#include "StopSignals.h"
#include "TerminalConfirmation.h"
#include "TerminalView.h"

#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <ostream>
#include <utility>

namespace {

const QString ProgramName = QStringLiteral("tervalo-cli");

// "tervalo-cli read" for a command, "tervalo-cli" for none.
QString Invocation(const QString& command)
{
    return command.isEmpty() ? ProgramName : ProgramName + u' ' + command;
}

}  // namespace

CliProgram::CliProgram(Services services) : services_(std::move(services)) {}

int CliProgram::Run(const QStringList& arguments)
{
    const auto parsed = CommandLine::Parse(arguments);
    if (const auto* error = std::get_if<::UsageError>(&parsed))
        return UsageError(error->text, error->command);

    const CommandLineRequest& request = std::get<CommandLineRequest>(parsed);
    switch (request.kind) {
    case CommandLineRequest::Kind::Help:
        services_.out << HelpText::For(request.topic).toStdString() << std::flush;
        return services_.out ? ExitStatus::Done : ExitStatus::Failed;
    case CommandLineRequest::Kind::Version:
        services_.out << HelpText::Version().toStdString() << std::flush;
        return services_.out ? ExitStatus::Done : ExitStatus::Failed;
    case CommandLineRequest::Kind::Run:
        break;
    }
    return RunCommand(request.options);
}

int CliProgram::UsageError(const QString& text, std::optional<CliCommand> command)
{
    const QString invocation = Invocation(command ? CommandLine::NameOf(*command) : QString());
    services_.err << ProgramCommandLine::RefusalText(invocation.toStdString(),
                                                     HelpText::Synopsis(command).toStdString(), text.toStdString())
                  << std::flush;
    return ExitStatus::Usage;
}

int CliProgram::RunCommand(const CliOptions& options)
{
    const QString command = CommandLine::NameOf(options.command);
    const PortInspector inspector(services_.adapter);
    if (options.command == CliCommand::Ports)
        return PortsCommand::Run(inspector, options.json, services_.out);
    if (options.command == CliCommand::Measure)
        return Measure(options);

    TerminalConfirmation confirmation(options.yes, services_.inputIsTerminal, services_.in, services_.err);
    const bool writes = options.command == CliCommand::Program || options.command == CliCommand::OneWire;
    // Nobody to ask: writing to the chip needs an explicit --yes, before
    // the port is even opened.
    if (writes && !confirmation.CanAnswer())
        return UsageError(QStringLiteral("standard input is not a terminal: add --yes to write to the chip "
                                         "without a question"),
                          options.command);

    TerminalView view(confirmation);
    SilentComChangeNotifier notifier;
    QTimer tick;
    QTimer pause;
    QtCycleTimers timers(tick, pause);
    ProgrammerSession session({services_.adapter, services_.clock, notifier, timers}, view);
    MessagePrinter errors(services_.err, Invocation(command) + QStringLiteral(": "));
    DeviceCommand device(session, view, {services_.out, errors, options.json, confirmation.WillAsk()});

    int status = ExitStatus::Failed;
    switch (options.command) {
    case CliCommand::Read:
        status = device.Read(options.port);
        break;
    case CliCommand::Program:
        status = device.Program(options.port, options.th, options.tl);
        break;
    case CliCommand::OneWire:
        status = device.OneWire(options.port);
        break;
    case CliCommand::Ports:
    case CliCommand::Measure:
        break;
    }
    session.Shutdown();
    return status;
}

int CliProgram::Measure(const CliOptions& options)
{
    MessagePrinter errors(services_.err, Invocation(CommandLine::NameOf(options.command)) + QStringLiteral(": "));
    auto prepared = LogTarget::Prepare(options.log);
    if (const auto* error = std::get_if<QString>(&prepared)) {
        errors.Line(*error);
        return ExitStatus::Failed;
    }
    const LogTarget& log = std::get<LogTarget>(prepared);
    if (!log.Present())
        errors.Line(QStringLiteral("%1 is not in the working directory: readings are not logged (create it, or "
                                   "give --log)")
                        .arg(log.Path()));

    // Heard from now on; a stop during the start is taken once the loop runs.
    StopSignals stops;
    if (!stops.Ready()) {
        errors.Line(QString::fromLocal8Bit(stops.Failure()));
        return ExitStatus::Failed;
    }

    TerminalConfirmation noQuestions(false, false, services_.in, services_.err);
    TerminalView view(noQuestions);
    SilentComChangeNotifier notifier;
    QTimer tick;
    QTimer pause;
    QtCycleTimers timers(tick, pause);
    ProgrammerSession session({services_.adapter,
                               services_.clock,
                               notifier,
                               timers,
                               log.LogPath(),
                               {},
                               log.Missing(),
                               LogClaim::Program::TervaloCli},
                              view);
    MeasureRun run(session, view, services_.out, errors, {options.count, options.json}, log);

    QEventLoop loop;
    // step returns whether the run goes on. Exceptions stop here, before the
    // event loop.
    const auto guarded = [&](auto step) {
        try {
            if (step())
                return;
        } catch (const std::exception& exception) {
            run.Abort(QString::fromLocal8Bit(exception.what()));
        }
        loop.quit();
    };
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] { guarded([&] { return run.Take(session.Tick()); }); });
    QObject::connect(&pause, &QTimer::timeout, &loop, [&] { guarded([&] { return run.Take(session.PauseEnded()); }); });
    QObject::connect(&stops, &StopSignals::Received, &loop, [&] {
        guarded([&] {
            run.Stop();
            return false;
        });
    });
    if (run.Start(options.port))
        loop.exec();
    session.Shutdown();
    return run.Status();
}
