#pragma once

#include "BrokerAddress.h"
#include "OptionTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// What tervalo-mqtt was asked to do.
struct MqttRequest {
    std::string logFile;
    BrokerAddress broker;
    std::optional<std::string> name;  // nothing: derived from the host and the log
    std::optional<std::string> username;
    std::optional<std::string> passwordFile;
    std::optional<std::string> caFile;  // nothing: the system's certificates
    std::string topicPrefix;
    std::string discoveryPrefix;
    bool discovery = true;
    bool removeDiscovery = false;
};

// tervalo-mqtt's options, "--name value" or "--name=value", read through the
// option table every program reads its own with.
class MqttCommandLine {
public:
    static constexpr std::string_view Synopsis = "--log FILE --broker mqtt[s]://HOST[:PORT] [OPTION]...";

    static OptionTable::Syntax Syntax();
    // The request, or what is wrong with the options the table let through.
    static std::variant<MqttRequest, std::string> Parse(const OptionTable::Words& words);
};
