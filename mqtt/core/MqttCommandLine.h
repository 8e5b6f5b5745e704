#pragma once

#include "BrokerAddress.h"

#include <QStringList>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// What tervalo-mqtt was asked to do.
struct MqttRequest {
    enum class Mode { Run, Help, Version };

    Mode mode = Mode::Run;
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

// Reads tervalo-mqtt's options, as "--name value" or "--name=value", with
// Qt's parser, as tervalo-cli and tervalo-chart read theirs; -h, --help and
// --version ask for the help or the version, whatever else is missing.
class MqttCommandLine {
public:
    static constexpr std::string_view Synopsis = "--log FILE --broker mqtt[s]://HOST[:PORT] [OPTION]...";

    // The request, or what is wrong with the arguments (program name excluded).
    static std::variant<MqttRequest, std::string> Parse(const QStringList& arguments);
    // The same for arguments in UTF-8.
    static std::variant<MqttRequest, std::string> Parse(std::span<const std::string_view> arguments);
};
