#include "CommandLine.h"

#include "OptionTable.h"
#include "PortName.h"
#include "ThresholdArgument.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

const QString OptionPrefix = QStringLiteral("--");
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
    std::string_view name;  // without its dashes
    bool takesValue;
    CommandSet commands;
};

constexpr std::array<OptionSpec, 7> Options = {{
    {Option::Port, "port", true, PortCommands},
    {Option::Th, "th", true, Bit(CliCommand::Program)},
    {Option::Tl, "tl", true, Bit(CliCommand::Program)},
    {Option::Log, "log", true, Bit(CliCommand::Measure)},
    {Option::Count, "count", true, Bit(CliCommand::Measure)},
    {Option::Yes, "yes", false, ModeCommands},
    {Option::Json, "json", false, AllCommands},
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

std::optional<CliCommand> CommandNamed(const QString& name)
{
    for (const CommandName& entry : Commands) {
        if (name == QLatin1String(entry.name))
            return entry.command;
    }
    return std::nullopt;
}

const OptionSpec* OptionNamed(std::string_view name)
{
    for (const OptionSpec& spec : Options) {
        if (name == spec.name)
            return &spec;
    }
    return nullptr;
}

// "--port", as the messages name an option.
QString Shown(const OptionSpec& spec)
{
    return OptionPrefix + QString::fromLatin1(spec.name.data(), static_cast<qsizetype>(spec.name.size()));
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

// The command's options through the option table every program reads its
// own with; the values are checked and converted here, in the order given,
// and the first fault found is told. Help and version anywhere win over any
// fault, as the table has it.
class OptionReader {
public:
    explicit OptionReader(CliCommand command) : command_(command) { request_.options.command = command; }

    std::variant<CommandLineRequest, UsageError> Read(std::span<const std::string_view> words)
    {
        std::vector<OptionTable::Option> rows;
        for (const OptionSpec& spec : Options) {
            if (Takes(spec, command_))
                rows.push_back({spec.name, spec.takesValue});
        }
        const OptionTable::Outcome outcome = OptionTable({rows}).Parse(words);
        if (const auto* asked = std::get_if<OptionTable::Asked>(&outcome)) {
            request_.kind =
                *asked == OptionTable::Asked::Help ? CommandLineRequest::Kind::Help : CommandLineRequest::Kind::Version;
            if (request_.kind == CommandLineRequest::Kind::Help)
                request_.topic = command_;
            return request_;
        }
        if (const auto* problem = std::get_if<std::string>(&outcome))
            return UsageError{QString::fromLocal8Bit(*problem), command_};

        const auto& given = std::get<OptionTable::Words>(outcome);
        for (const OptionTable::Given& option : given.options)
            Apply(*OptionNamed(option.name), QString::fromLocal8Bit(option.value));
        if (error_.isEmpty())
            CheckRequired(given);
        if (!error_.isEmpty())
            return UsageError{error_, command_};
        request_.topic = command_;
        return request_;
    }

private:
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
            Fail(QStringLiteral("%1 \"%2\": %3").arg(Shown(spec), value, parsed.error));
    }

    void CheckRequired(const OptionTable::Words& given)
    {
        if (command_ != CliCommand::Ports && !given.Has("port"))
            Fail(QStringLiteral("--port is required"));
        else if (command_ == CliCommand::Program && (!given.Has("th") || !given.Has("tl")))
            Fail(QStringLiteral("--th and --tl are required"));
    }

    void Fail(const QString& text)
    {
        if (error_.isEmpty())
            error_ = text;
    }

    CliCommand command_;
    CommandLineRequest request_;
    QString error_;
};

}  // namespace

std::variant<CommandLineRequest, UsageError> CommandLine::Parse(const QStringList& arguments)
{
    // As the system handed them over, so that a value is told back as given.
    std::vector<std::string> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit().toStdString());
    const std::vector<std::string_view> words(bytes.begin(), bytes.end());
    if (words.empty())
        return UsageError{QStringLiteral("no command given"), std::nullopt};
    if (const std::optional<CliCommand> command = CommandNamed(arguments.front()))
        return OptionReader(*command).Read(std::span(words).subspan(1));

    // No command first: the overview's help or the version, if asked for
    // anywhere; else the first word is what is wrong.
    const OptionTable::Outcome outcome = OptionTable({}).Parse(words);
    if (const auto* asked = std::get_if<OptionTable::Asked>(&outcome)) {
        const auto kind =
            *asked == OptionTable::Asked::Help ? CommandLineRequest::Kind::Help : CommandLineRequest::Kind::Version;
        return CommandLineRequest{kind, std::nullopt, {}};
    }
    const QString& first = arguments.front();
    if (!first.startsWith(u'-') || first == u'-')
        return UsageError{QStringLiteral("unknown command '%1'").arg(first), std::nullopt};
    if (const auto* problem = std::get_if<std::string>(&outcome))
        return UsageError{QString::fromLocal8Bit(*problem), std::nullopt};
    return UsageError{QStringLiteral("no command given"), std::nullopt};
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
