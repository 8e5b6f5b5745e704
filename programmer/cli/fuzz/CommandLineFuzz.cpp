// Feeds arbitrary argument lists (NUL-separated, as the kernel hands them
// over) to tervalo-cli's command line and checks what it may ask for.

#include "CommandLine.h"
#include "PortName.h"
#include "ThresholdArgument.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The value given with an option, in either form; empty when not given.
QString ValueOf(const QStringList& arguments, const QString& name)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == name && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(name + u'='))
            return arguments[i].mid(name.size() + 1);
    }
    return {};
}

void CheckRun(const QStringList& arguments, const CliOptions& options)
{
    Check(CommandLine::NameOf(options.command) == arguments.front());
    Check(options.count <= CommandLine::MaxCount);
    if (options.command == CliCommand::Ports) {
        Check(options.port == 0);
        return;
    }
    Check(PortName::IsPort(options.port));
    if (options.command == CliCommand::Program) {
        // The bytes are what the window's fields make of the texts given.
        Check(ThresholdArgument::Parse(ValueOf(arguments, QStringLiteral("--th"))).value == options.th);
        Check(ThresholdArgument::Parse(ValueOf(arguments, QStringLiteral("--tl"))).value == options.tl);
    }
    if (options.log)
        Check(!options.log->isEmpty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList arguments;
    const auto* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            if (i > start || i < size)
                arguments << QString::fromUtf8(text + start, static_cast<qsizetype>(i - start));
            start = i + 1;
        }
    }

    const auto parsed = CommandLine::Parse(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        Check(!error->text.isEmpty());
        return 0;
    }
    const CommandLineRequest& request = std::get<CommandLineRequest>(parsed);
    switch (request.kind) {
    case CommandLineRequest::Kind::Run:
        CheckRun(arguments, request.options);
        break;
    case CommandLineRequest::Kind::Help:
        if (request.topic)
            Check(CommandLine::NameOf(*request.topic) == arguments.front());
        break;
    case CommandLineRequest::Kind::Version:
        break;
    }
    return 0;
}
