#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// Where the broker listens, from "mqtt://HOST[:PORT]" or "mqtts://HOST[:PORT]"
// (TLS). HOST is a name, an IPv4 address or an IPv6 address in brackets. A
// user name or password in the address is refused: it would show in ps.
struct BrokerAddress {
    static constexpr uint16_t PlainPort = 1883;
    static constexpr uint16_t TlsPort = 8883;

    bool tls = false;
    std::string host;  // without brackets
    uint16_t port = PlainPort;

    bool operator==(const BrokerAddress&) const = default;

    // The address, or what is wrong with the text.
    static std::variant<BrokerAddress, std::string> Parse(std::string_view text);
};
