#include "CommandLine.h"

#include "PortName.h"
#include "ThresholdArgument.h"

#include <QCommandLineParser>

#include <array>

namespace {

const QString HelpOption = QStringLiteral("--help");
const QString ShortHelpOption = QStringLiteral("-h");
const QString VersionOption = QStringLiteral("--version");
const QString OptionPrefix = QStringLiteral("--");
const QString EndOfOptions = QStringLiteral("--");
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

// The command's options through the parser; the values are checked and
// converted here, in the order given, and the first fault found is told.
// --help anywhere wins over any fault, then --version.
class OptionReader {
public:
    OptionReader(CliCommand command, const QStringList& arguments) : command_(command), arguments_(arguments)
    {
        request_.options.command = command;
    }

    std::variant<CommandLineRequest, UsageError> Read()
    {
        QCommandLineParser parser;
        const QCommandLineOption help(QStringList{ShortHelpOption.mid(1), HelpOption.mid(OptionPrefix.size())});
        const QCommandLineOption version(VersionOption.mid(OptionPrefix.size()));
        parser.addOption(help);
        parser.addOption(version);
        for (const OptionSpec& spec : Options) {
            if (Takes(spec, command_)) {
                const QString name = QLatin1String(spec.name).mid(OptionPrefix.size());
                parser.addOption(spec.takesValue ? QCommandLineOption(name, {}, name) : QCommandLineOption(name));
            }
        }
        // The parser takes the first argument for the program's name, as
        // the command word is here.
        const bool parsed = parser.parse(arguments_);
        // Asked for as a word of its own anywhere, even after "--"; not as
        // the value of an option, nor in "-hx" or "--help=x".
        const auto asked = [&](const QString& word) {
            return arguments_.indexOf(word, 1) > 0 && !IsValue(parser, word);
        };
        if (asked(HelpOption) || asked(ShortHelpOption)) {
            request_.kind = CommandLineRequest::Kind::Help;
            request_.topic = command_;
            return request_;
        }
        if (asked(VersionOption)) {
            request_.kind = CommandLineRequest::Kind::Version;
            return request_;
        }
        // "--" was never an end of options here: told as an option unknown.
        if (arguments_.contains(EndOfOptions) && !IsValue(parser, EndOfOptions))
            Fail(QStringLiteral("unknown option \"%1\"").arg(EndOfOptions));
        if (!parsed)
            Fail(ParseProblem(parser));
        else if (!parser.positionalArguments().isEmpty())
            Fail(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().front()));

        QStringList seen;
        for (const QString& name : parser.optionNames()) {
            const QString option = OptionPrefix + name;
            if (seen.contains(option)) {
                Fail(QStringLiteral("%1 is given twice").arg(option));
                continue;
            }
            seen.append(option);
            if (const OptionSpec* spec = OptionNamed(option))
                Apply(*spec, parser.value(name));
        }
        if (error_.isEmpty())
            CheckRequired(seen);
        if (!error_.isEmpty())
            return UsageError{error_, command_};
        request_.topic = command_;
        return request_;
    }

private:
    // What the parser refused, in this program's words: an option the
    // command does not take, one without its value (only the last argument
    // can be), or a value given to a flag.
    QString ParseProblem(const QCommandLineParser& parser) const
    {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().front();
            // Single letters come from "-x" or "-xyz", which were never
            // options here.
            if (name.size() == 1) {
                for (const QString& argument : arguments_.mid(1)) {
                    if (!argument.startsWith(OptionPrefix) && argument.startsWith(u'-') && argument.indexOf(name) > 0)
                        return QStringLiteral("unexpected argument \"%1\"").arg(argument);
                }
            }
            return QStringLiteral("unknown option \"%1%2\"").arg(OptionPrefix, name);
        }
        const QString& last = arguments_.back();
        if (const OptionSpec* spec = OptionNamed(last); spec != nullptr && spec->takesValue)
            return QStringLiteral("%1 needs a value").arg(last);
        for (const QString& argument : arguments_.mid(1)) {
            const qsizetype separator = argument.indexOf(QChar(ValueSeparator));
            if (separator < 0 || !argument.startsWith(u'-'))
                continue;
            const QString name = argument.left(separator);
            if (const OptionSpec* spec = OptionNamed(name); spec != nullptr && !spec->takesValue)
                return QStringLiteral("%1 takes no value").arg(name);
            if (name.startsWith(OptionPrefix))
                return QStringLiteral("unknown option \"%1\"").arg(name);
            return QStringLiteral("unexpected argument \"%1\"").arg(argument);
        }
        return parser.errorText();
    }

    bool IsValue(const QCommandLineParser& parser, const QString& text) const
    {
        for (const OptionSpec& spec : Options) {
            if (spec.takesValue && Takes(spec, command_)
                && parser.values(QLatin1String(spec.name).mid(OptionPrefix.size())).contains(text))
                return true;
        }
        return false;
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

    void CheckRequired(const QStringList& seen)
    {
        if (command_ != CliCommand::Ports && !seen.contains(QStringLiteral("--port")))
            Fail(QStringLiteral("--port is required"));
        else if (command_ == CliCommand::Program
                 && (!seen.contains(QStringLiteral("--th")) || !seen.contains(QStringLiteral("--tl"))))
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
    QString error_;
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
