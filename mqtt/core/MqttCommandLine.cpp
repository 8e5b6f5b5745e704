#include "MqttCommandLine.h"

#include "TopicNames.h"

#include <QCommandLineParser>

#include <array>
#include <vector>

namespace {

const QString EndOfOptions = QStringLiteral("--");

enum class Option {
    Log,
    Broker,
    Name,
    Username,
    PasswordFile,
    CaFile,
    TopicPrefix,
    DiscoveryPrefix,
    NoDiscovery,
    RemoveDiscovery,
    Help,
    Version,
};

struct OptionName {
    const char* names;  // the long name, then a one-letter one if any, split by '|'
    Option option;
    bool takesValue;
};

constexpr std::array Options = {
    OptionName{"log", Option::Log, true},
    OptionName{"broker", Option::Broker, true},
    OptionName{"name", Option::Name, true},
    OptionName{"username", Option::Username, true},
    OptionName{"password-file", Option::PasswordFile, true},
    OptionName{"cafile", Option::CaFile, true},
    OptionName{"topic-prefix", Option::TopicPrefix, true},
    OptionName{"discovery-prefix", Option::DiscoveryPrefix, true},
    OptionName{"no-discovery", Option::NoDiscovery, false},
    OptionName{"remove-discovery", Option::RemoveDiscovery, false},
    OptionName{"help|h", Option::Help, false},
    OptionName{"version", Option::Version, false},
};

std::string Text(const QString& text)
{
    return text.toStdString();
}

// What the parser refused, in this program's words, naming the argument as
// given: an option it does not know, one without its value (only the last
// argument can be), or a value joined to an option that takes none.
std::string ParseProblem(const QCommandLineParser& parser, const QStringList& arguments)
{
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().front();
        for (const QString& argument : arguments) {
            if (argument == EndOfOptions) {
                break;
            }
            const bool longForm = argument == EndOfOptions + name || argument.startsWith(EndOfOptions + name + u'=');
            const bool letters = !argument.startsWith(EndOfOptions) && argument.startsWith(u'-') && name.size() == 1
                                 && argument.indexOf(name) > 0;
            if (longForm || letters) {
                return "unknown option '" + Text(argument) + "'";
            }
        }
        return "unknown option '" + Text(name) + "'";
    }
    for (const QString& argument : arguments) {
        if (argument == EndOfOptions) {
            break;
        }
        for (const OptionName& option : Options) {
            const QString name = EndOfOptions + QString::fromLatin1(option.names).section(u'|', 0, 0);
            if (!option.takesValue && argument.startsWith(name + u'=')) {
                return "option '" + Text(name) + "' takes no value";
            }
            if (option.takesValue && argument == name && &argument == &arguments.back()) {
                return "option '" + Text(name) + "' needs a value";
            }
        }
    }
    return Text(parser.errorText());
}

}  // namespace

std::variant<MqttRequest, std::string> MqttCommandLine::Parse(std::span<const std::string_view> arguments)
{
    QStringList list;
    for (const std::string_view argument : arguments) {
        list.append(QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size())));
    }
    return Parse(list);
}

std::variant<MqttRequest, std::string> MqttCommandLine::Parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    std::vector<QCommandLineOption> options;
    options.reserve(Options.size());
    for (const OptionName& option : Options) {
        const QStringList names = QString::fromLatin1(option.names).split(u'|');
        options.emplace_back(names, QString(), option.takesValue ? QStringLiteral("VALUE") : QString());
        parser.addOption(options.back());
    }
    // The parser takes the first argument for the program's name.
    if (!parser.parse(QStringList{QString()} + arguments)) {
        return ParseProblem(parser, arguments);
    }
    if (!parser.positionalArguments().isEmpty()) {
        return "unexpected argument '" + Text(parser.positionalArguments().front()) + "'";
    }

    MqttRequest request;
    for (const auto& [mode, at] : {std::pair{MqttRequest::Mode::Help, Options.size() - 2},
                                   std::pair{MqttRequest::Mode::Version, Options.size() - 1}}) {
        if (parser.isSet(options[at])) {
            request.mode = mode;
            return request;
        }
    }
    request.topicPrefix = std::string(TopicNames::DefaultPrefix);
    request.discoveryPrefix = std::string(TopicNames::DefaultDiscoveryPrefix);
    bool haveLog = false;
    bool haveBroker = false;
    for (size_t i = 0; i < Options.size(); ++i) {
        const OptionName& found = Options[i];
        if (!parser.isSet(options[i])) {
            continue;
        }
        const std::string argument = "--" + Text(QString::fromLatin1(found.names).section(u'|', 0, 0));
        // Given twice, the last counts.
        const std::string value = found.takesValue ? Text(parser.value(options[i])) : std::string();
        if (found.takesValue && value.empty()) {
            return "option '" + argument + "' needs a value";
        }
        switch (found.option) {
        case Option::Log:
            request.logFile = value;
            haveLog = true;
            break;
        case Option::Broker: {
            auto broker = BrokerAddress::Parse(value);
            if (auto* error = std::get_if<std::string>(&broker)) {
                return *error;
            }
            request.broker = std::get<BrokerAddress>(broker);
            haveBroker = true;
            break;
        }
        case Option::Name:
            if (!TopicNames::IsValidName(value)) {
                return "name '" + value + "' holds more than letters, digits, '-' and '_'";
            }
            request.name = value;
            break;
        case Option::Username:
            request.username = value;
            break;
        case Option::PasswordFile:
            request.passwordFile = value;
            break;
        case Option::CaFile:
            request.caFile = value;
            break;
        case Option::TopicPrefix:
        case Option::DiscoveryPrefix:
            if (!TopicNames::IsValidPrefix(value)) {
                return "prefix '" + value + "' is no topic: empty levels, a wildcard, a leading '$' or a quote";
            }
            (found.option == Option::TopicPrefix ? request.topicPrefix : request.discoveryPrefix) = value;
            break;
        case Option::NoDiscovery:
            request.discovery = false;
            break;
        case Option::RemoveDiscovery:
            request.removeDiscovery = true;
            break;
        case Option::Help:
        case Option::Version:
            break;  // answered above
        }
    }
    if (!haveLog) {
        return "no --log FILE";
    }
    if (!haveBroker) {
        return "no --broker URL";
    }
    if (request.passwordFile && !request.username) {
        return "--password-file without --username";
    }
    if (request.removeDiscovery && !request.discovery) {
        return "--remove-discovery with --no-discovery";
    }
    if (request.caFile && !request.broker.tls) {
        return "--cafile with a broker that is not mqtts://";
    }
    return request;
}
