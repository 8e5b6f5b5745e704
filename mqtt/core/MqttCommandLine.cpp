#include "MqttCommandLine.h"

#include "TopicNames.h"

#include <array>

namespace {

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
};

struct OptionName {
    std::string_view name;
    Option option;
    bool takesValue;
};

constexpr std::array Options = {
    OptionName{"--log", Option::Log, true},
    OptionName{"--broker", Option::Broker, true},
    OptionName{"--name", Option::Name, true},
    OptionName{"--username", Option::Username, true},
    OptionName{"--password-file", Option::PasswordFile, true},
    OptionName{"--cafile", Option::CaFile, true},
    OptionName{"--topic-prefix", Option::TopicPrefix, true},
    OptionName{"--discovery-prefix", Option::DiscoveryPrefix, true},
    OptionName{"--no-discovery", Option::NoDiscovery, false},
    OptionName{"--remove-discovery", Option::RemoveDiscovery, false},
};

}  // namespace

std::variant<MqttRequest, std::string> MqttCommandLine::Parse(std::span<const std::string_view> arguments)
{
    MqttRequest request;
    request.topicPrefix = std::string(TopicNames::DefaultPrefix);
    request.discoveryPrefix = std::string(TopicNames::DefaultDiscoveryPrefix);
    bool haveLog = false;
    bool haveBroker = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::optional<std::string_view> joined;
        if (const size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
            joined = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        const OptionName* found = nullptr;
        for (const OptionName& option : Options) {
            if (option.name == argument) {
                found = &option;
            }
        }
        if (found == nullptr) {
            return argument.starts_with('-') ? "unknown option '" + std::string(argument) + "'"
                                             : "unexpected argument '" + std::string(argument) + "'";
        }
        std::string value;
        if (found->takesValue) {
            if (joined) {
                value = std::string(*joined);
            } else if (i + 1 < arguments.size()) {
                value = std::string(arguments[++i]);
            } else {
                return "option '" + std::string(argument) + "' needs a value";
            }
            if (value.empty()) {
                return "option '" + std::string(argument) + "' needs a value";
            }
        } else if (joined) {
            return "option '" + std::string(argument) + "' takes no value";
        }
        switch (found->option) {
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
            (found->option == Option::TopicPrefix ? request.topicPrefix : request.discoveryPrefix) = value;
            break;
        case Option::NoDiscovery:
            request.discovery = false;
            break;
        case Option::RemoveDiscovery:
            request.removeDiscovery = true;
            break;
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
