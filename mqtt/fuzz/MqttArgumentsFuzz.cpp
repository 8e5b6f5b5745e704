// Any text as tervalo-mqtt's arguments (split at NUL bytes) and as a broker's
// address: no crash, and an address read back from its own writing is the
// same address.

#include "BrokerAddress.h"
#include "MqttCommandLine.h"
#include "TopicNames.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> arguments;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\0', start), text.size());
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const auto outcome = OptionTable(MqttCommandLine::Syntax()).Parse(arguments);
    if (const auto* words = std::get_if<OptionTable::Words>(&outcome)) {
        MqttCommandLine::Parse(*words);
    }

    const auto parsed = BrokerAddress::Parse(text);
    if (const auto* address = std::get_if<BrokerAddress>(&parsed)) {
        const bool v6 = address->host.find(':') != std::string::npos;
        const std::string written = std::string(address->tls ? "mqtts://" : "mqtt://") + (v6 ? "[" : "") + address->host
                                    + (v6 ? "]" : "") + ":" + std::to_string(address->port);
        const auto again = BrokerAddress::Parse(written);
        if (!std::holds_alternative<BrokerAddress>(again) || std::get<BrokerAddress>(again) != *address) {
            std::abort();
        }
    }
    // A name made from any host and file is one MQTT and Home Assistant take.
    const size_t split = text.find('\0');
    const std::string name = TopicNames::Derive(
        text.substr(0, split), split == std::string_view::npos ? std::string_view() : text.substr(split + 1));
    if (!TopicNames::IsValidName(name)) {
        std::abort();
    }
    return 0;
}
