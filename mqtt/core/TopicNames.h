#pragma once

#include <string>
#include <string_view>

// The topics one log is published under:
//   <prefix>/<name>/temperature, state, average, availability
// and its Home Assistant discovery configs:
//   <discovery prefix>/sensor/tervalo_<name>/temperature/config, .../average/config
// A name holds only letters, digits, "-" and "_": MQTT takes them in any
// topic level, and Home Assistant takes them in a discovery topic and a
// unique id.
class TopicNames {
public:
    static constexpr std::string_view DefaultPrefix = "tervalo";
    static constexpr std::string_view DefaultDiscoveryPrefix = "homeassistant";

    TopicNames(std::string prefix, std::string name, std::string discoveryPrefix);

    // "cupboard-istoriya" for /var/lib/tervalo/История.txt on the host
    // "cupboard": the host and the log's name without its extension, Russian
    // letters spelled in Latin ones, anything else a name may not hold as "_".
    static std::string Derive(std::string_view host, std::string_view logPath);
    static bool IsValidName(std::string_view name);
    // One or more levels joined by "/", none empty, no wildcard, not "$...".
    static bool IsValidPrefix(std::string_view prefix);

    const std::string& Name() const { return name_; }
    std::string Temperature() const { return Base() + "temperature"; }
    std::string State() const { return Base() + "state"; }
    std::string Average() const { return Base() + "average"; }
    std::string Availability() const { return Base() + "availability"; }

    // The same across restarts for the same name: "tervalo_cupboard-istoriya".
    std::string DeviceId() const;
    // "tervalo_cupboard-istoriya_temperature"; sensor: "temperature" or "average".
    std::string UniqueId(std::string_view sensor) const;
    std::string DiscoveryConfig(std::string_view sensor) const;

private:
    std::string Base() const { return prefix_ + "/" + name_ + "/"; }

    std::string prefix_;
    std::string name_;
    std::string discoveryPrefix_;
};
