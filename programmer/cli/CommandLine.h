#pragma once

#include "CliOptions.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// What the command line asks for: a command to run, or a help or version
// text (which wins over anything else on the line).
struct CommandLineRequest {
    enum class Kind { Run, Help, Version };

    Kind kind = Kind::Run;
    // Help: the command asked about; none for the overview.
    std::optional<CliCommand> topic;
    CliOptions options;
};

// A command line that cannot be run, and the command it was meant for.
struct UsageError {
    QString text;
    std::optional<CliCommand> command;
};

// Reads tervalo-cli's arguments (program name excluded): a command first,
// then its options as "--name value" or "--name=value".
class CommandLine {
public:
    // Large enough for years of readings, small enough for 32 bits.
    static constexpr uint32_t MaxCount = 1000000000;

    static std::variant<CommandLineRequest, UsageError> Parse(const QStringList& arguments);

    // "ports", "read", "program", "one-wire", "measure".
    static QString NameOf(CliCommand command);
    // 1..4 for "COM1".."COM4" in either case; none for anything else.
    static std::optional<int> ParsePort(const QString& text);
};
