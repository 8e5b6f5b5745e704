#include "CommandLine.h"

#include "PortName.h"
#include "ThresholdArgument.h"

#include <array>

namespace {

const QString HelpOption = QStringLiteral("--help");
const QString ShortHelpOption = QStringLiteral("-h");
const QString VersionOption = QStringLiteral("--version");
const QString OptionPrefix = QStringLiteral("--");
constexpr char16_t ValueSeparator = u'=';
constexpr char16_t PortDigitBase = u'0';
const QString PortPrefix = QStringLiteral("COM");

enum class Option { Port, Th, Tl, Log, Count, Yes, Json };

// Which commands take an option: one bit per command.
using CommandSet = unsigned;

constexpr CommandSet Bit(CliCommand command)
{
    return 1U << static_cast<unsigned>(command);
}

constexpr CommandSet AllCommands = Bit(CliCommand::Ports) | Bit(CliCommand::Read) | Bit(CliCommand::Program)
                                   | Bit(CliCommand::OneWire) | Bit(CliCommand::Measure);
constexpr CommandSet PortCommands = AllCommands & ~Bit(CliCommand::Ports);
constexpr CommandSet ModeCommands = Bit(CliCommand::Program) | Bit(CliCommand::OneWire);

struct OptionSpec {
    Option option;
    const char* name;
    bool takesValue;
    CommandSet commands;
};

constexpr std::array<OptionSpec, 7> Options = {{
    {Option::Port, "--port", true, PortCommands},
    {Option::Th, "--th", true, Bit(CliCommand::Program)},
    {Option::Tl, "--tl", true, Bit(CliCommand::Program)},
    {Option::Log, "--log", true, Bit(CliCommand::Measure)},
    {Option::Count, "--count", true, Bit(CliCommand::Measure)},
    {Option::Yes, "--yes", false, ModeCommands},
    {Option::Json, "--json", false, AllCommands},
}};

struct CommandName {
    CliCommand command;
    const char* name;
};

constexpr std::array<CommandName, 5> Commands = {{
    {CliCommand::Ports, "ports"},
    {CliCommand::Read, "read"},
    {CliCommand::Program, "program"},
    {CliCommand::OneWire, "one-wire"},
    {CliCommand::Measure, "measure"},
}};

bool IsHelp(const QString& argument)
{
    return argument == HelpOption || argument == ShortHelpOption;
}

std::optional<CliCommand> CommandNamed(const QString& name)
{
    for (const CommandName& entry : Commands) {
        if (name == QLatin1String(entry.name))
            return entry.command;
    }
    return std::nullopt;
}

const OptionSpec* OptionNamed(const QString& name)
{
    for (const OptionSpec& spec : Options) {
        if (name == QLatin1String(spec.name))
            return &spec;
    }
    return nullptr;
}

bool Takes(const OptionSpec& spec, CliCommand command)
{
    return (spec.commands & Bit(command)) != 0;
}

// Digits only: no sign, no spaces, no other base.
std::optional<uint32_t> ParseCount(const QString& text)
{
    constexpr qsizetype MaxDigits = 10;
    if (text.isEmpty() || text.size() > MaxDigits)
        return std::nullopt;
    uint64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c.unicode() - u'0');
    }
    if (value == 0 || value > CommandLine::MaxCount)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// Reads the options after the command; the first fault found is kept, but
// the rest is still read, so that --help anywhere on the line is heard.
class OptionReader {
public:
    OptionReader(CliCommand command, const QStringList& arguments) : command_(command), arguments_(arguments)
    {
        request_.options.command = command;
    }

    std::variant<CommandLineRequest, UsageError> Read()
    {
        for (qsizetype i = 1; i < arguments_.size(); ++i)
            i = Take(i);
        if (help_) {
            request_.kind = CommandLineRequest::Kind::Help;
            request_.topic = command_;
            return request_;
        }
        if (version_) {
            request_.kind = CommandLineRequest::Kind::Version;
            return request_;
        }
        if (error_.isEmpty())
            CheckRequired();
        if (!error_.isEmpty())
            return UsageError{error_, command_};
        request_.topic = command_;
        return request_;
    }

private:
    // Reads the argument at i (and its value); returns the index of the last
    // argument used.
    qsizetype Take(qsizetype i)
    {
        const QString& argument = arguments_.at(i);
        if (IsHelp(argument)) {
            help_ = true;
            return i;
        }
        if (argument == VersionOption) {
            version_ = true;
            return i;
        }
        if (!argument.startsWith(OptionPrefix)) {
            Fail(QStringLiteral("unexpected argument \"%1\"").arg(argument));
            return i;
        }
        const qsizetype separator = argument.indexOf(QChar(ValueSeparator));
        const QString name = separator < 0 ? argument : argument.left(separator);
        const OptionSpec* spec = OptionNamed(name);
        if (spec == nullptr || !Takes(*spec, command_)) {
            Fail(QStringLiteral("unknown option \"%1\"").arg(name));
            return i;
        }
        std::optional<QString> value;
        if (separator >= 0) {
            value = argument.mid(separator + 1);
        } else if (spec->takesValue && i + 1 < arguments_.size()) {
            // Whatever follows is the value, also "-5".
            value = arguments_.at(++i);
        }
        if (spec->takesValue && !value) {
            Fail(QStringLiteral("%1 needs a value").arg(name));
        } else if (!spec->takesValue && value) {
            Fail(QStringLiteral("%1 takes no value").arg(name));
        } else if (seen_.contains(name)) {
            Fail(QStringLiteral("%1 is given twice").arg(name));
        } else {
            seen_.append(name);
            Apply(*spec, value.value_or(QString()));
        }
        return i;
    }

    void Apply(const OptionSpec& spec, const QString& value)
    {
        CliOptions& o = request_.options;
        switch (spec.option) {
        case Option::Port:
            if (const std::optional<int> port = CommandLine::ParsePort(value))
                o.port = *port;
            else
                Fail(QStringLiteral("--port takes COM1, COM2, COM3 or COM4, not \"%1\"").arg(value));
            break;
        case Option::Th:
        case Option::Tl:
            ApplyThreshold(spec, value, spec.option == Option::Th ? o.th : o.tl);
            break;
        case Option::Log:
            if (value.isEmpty())
                Fail(QStringLiteral("--log needs a file name"));
            else
                o.log = value;
            break;
        case Option::Count:
            if (const std::optional<uint32_t> count = ParseCount(value))
                o.count = *count;
            else
                Fail(QStringLiteral("--count takes a whole number from 1 to %1, not \"%2\"")
                         .arg(CommandLine::MaxCount)
                         .arg(value));
            break;
        case Option::Yes:
            o.yes = true;
            break;
        case Option::Json:
            o.json = true;
            break;
        }
    }

    void ApplyThreshold(const OptionSpec& spec, const QString& value, uint8_t& byte)
    {
        const ThresholdArgument::Outcome parsed = ThresholdArgument::Parse(value);
        if (parsed.value)
            byte = *parsed.value;
        else
            Fail(QStringLiteral("%1 \"%2\": %3").arg(QLatin1String(spec.name), value, parsed.error));
    }

    void CheckRequired()
    {
        if (command_ != CliCommand::Ports && !seen_.contains(QStringLiteral("--port")))
            Fail(QStringLiteral("--port is required"));
        else if (command_ == CliCommand::Program
                 && (!seen_.contains(QStringLiteral("--th")) || !seen_.contains(QStringLiteral("--tl"))))
            Fail(QStringLiteral("--th and --tl are required"));
    }

    void Fail(const QString& text)
    {
        if (error_.isEmpty())
            error_ = text;
    }

    CliCommand command_;
    const QStringList& arguments_;
    CommandLineRequest request_;
    QStringList seen_;
    QString error_;
    bool help_ = false;
    bool version_ = false;
};

}  // namespace

std::variant<CommandLineRequest, UsageError> CommandLine::Parse(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return UsageError{QStringLiteral("no command given"), std::nullopt};
    const QString& first = arguments.front();
    if (IsHelp(first))
        return CommandLineRequest{CommandLineRequest::Kind::Help, std::nullopt, {}};
    if (first == VersionOption)
        return CommandLineRequest{CommandLineRequest::Kind::Version, std::nullopt, {}};
    const std::optional<CliCommand> command = CommandNamed(first);
    if (!command) {
        const QString what = first.startsWith(u'-') ? QStringLiteral("option") : QStringLiteral("command");
        return UsageError{QStringLiteral("unknown %1 \"%2\"").arg(what, first), std::nullopt};
    }
    return OptionReader(*command, arguments).Read();
}

QString CommandLine::NameOf(CliCommand command)
{
    for (const CommandName& entry : Commands) {
        if (entry.command == command)
            return QLatin1String(entry.name);
    }
    return {};
}

std::optional<int> CommandLine::ParsePort(const QString& text)
{
    if (text.size() != PortPrefix.size() + 1 || !text.startsWith(PortPrefix, Qt::CaseInsensitive))
        return std::nullopt;
    const int port = text.back().unicode() - PortDigitBase;
    if (!PortName::IsPort(port))
        return std::nullopt;
    return port;
}
