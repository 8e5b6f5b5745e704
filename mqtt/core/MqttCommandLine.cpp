#include "MqttCommandLine.h"

#include "TopicNames.h"

#include <array>

namespace {

constexpr std::string_view Log = "log";
constexpr std::string_view Broker = "broker";
constexpr std::string_view Name = "name";
constexpr std::string_view Username = "username";
constexpr std::string_view PasswordFile = "password-file";
constexpr std::string_view CaFile = "cafile";
constexpr std::string_view TopicPrefix = "topic-prefix";
constexpr std::string_view DiscoveryPrefix = "discovery-prefix";
constexpr std::string_view NoDiscovery = "no-discovery";
constexpr std::string_view RemoveDiscovery = "remove-discovery";

constexpr std::array Options = {
    OptionTable::Option{Log, true},          OptionTable::Option{Broker, true},
    OptionTable::Option{Name, true},         OptionTable::Option{Username, true},
    OptionTable::Option{PasswordFile, true}, OptionTable::Option{CaFile, true},
    OptionTable::Option{TopicPrefix, true},  OptionTable::Option{DiscoveryPrefix, true},
    OptionTable::Option{NoDiscovery},        OptionTable::Option{RemoveDiscovery},
};

}  // namespace

OptionTable::Syntax MqttCommandLine::Syntax()
{
    return {Options};
}

std::variant<MqttRequest, std::string> MqttCommandLine::Parse(const OptionTable::Words& words)
{
    MqttRequest request;
    request.topicPrefix = std::string(TopicNames::DefaultPrefix);
    request.discoveryPrefix = std::string(TopicNames::DefaultDiscoveryPrefix);
    // "--log=" names nothing.
    for (const OptionTable::Option& option : Options) {
        if (option.takesValue && words.Value(option.name) == "") {
            return "option '--" + std::string(option.name) + "' needs a value";
        }
    }
    const auto log = words.Value(Log);
    if (!log) {
        return "no --log FILE";
    }
    request.logFile = *log;
    const auto broker = words.Value(Broker);
    if (!broker) {
        return "no --broker URL";
    }
    auto address = BrokerAddress::Parse(*broker);
    if (auto* error = std::get_if<std::string>(&address)) {
        return *error;
    }
    request.broker = std::get<BrokerAddress>(address);
    request.name = words.Value(Name);
    if (request.name && !TopicNames::IsValidName(*request.name)) {
        return "name '" + *request.name + "' holds more than letters, digits, '-' and '_'";
    }
    request.username = words.Value(Username);
    request.passwordFile = words.Value(PasswordFile);
    request.caFile = words.Value(CaFile);
    for (const auto& [option, prefix] :
         {std::pair{TopicPrefix, &request.topicPrefix}, std::pair{DiscoveryPrefix, &request.discoveryPrefix}}) {
        if (const auto value = words.Value(option)) {
            if (!TopicNames::IsValidPrefix(*value)) {
                return "prefix '" + *value + "' is no topic: empty levels, a wildcard, a leading '$' or a quote";
            }
            *prefix = *value;
        }
    }
    request.discovery = !words.Has(NoDiscovery);
    request.removeDiscovery = words.Has(RemoveDiscovery);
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
