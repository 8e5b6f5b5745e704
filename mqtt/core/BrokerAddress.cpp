#include "BrokerAddress.h"

#include "QuotedText.h"

#include <charconv>

namespace {

constexpr std::string_view PlainScheme = "mqtt://";
constexpr std::string_view TlsScheme = "mqtts://";
// Longer than any host name the resolver takes.
constexpr size_t LongestHost = 253;

bool IsHostNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_';
}

bool IsIpv6Character(char c)
{
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

}  // namespace

std::variant<BrokerAddress, std::string> BrokerAddress::Parse(std::string_view text)
{
    const std::string quoted = QuotedText(text, '\'');
    BrokerAddress address;
    if (text.starts_with(PlainScheme)) {
        text.remove_prefix(PlainScheme.size());
    } else if (text.starts_with(TlsScheme)) {
        text.remove_prefix(TlsScheme.size());
        address.tls = true;
        address.port = TlsPort;
    } else {
        return "broker " + quoted + " is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
    }
    if (text.ends_with('/')) {
        text.remove_suffix(1);
    }
    if (text.find('@') != std::string_view::npos) {
        return "broker " + quoted + " carries a user: give --username and --password-file instead";
    }
    std::string_view host;
    std::string_view rest;
    if (text.starts_with('[')) {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return "broker " + quoted + " has no ']' after its IPv6 address";
        }
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        if (host.find(':') == std::string_view::npos) {
            return "broker " + quoted + " has no IPv6 address between its brackets";
        }
        for (const char c : host) {
            if (!IsIpv6Character(c)) {
                return "broker " + quoted + " has no IPv6 address between its brackets";
            }
        }
    } else {
        const size_t colon = text.find(':');
        host = text.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
        if (host.empty() || host.size() > LongestHost) {
            return "broker " + quoted + " has no host";
        }
        for (const char c : host) {
            if (!IsHostNameCharacter(c)) {
                return "broker " + quoted + " has a host that is no name or address";
            }
        }
    }
    if (!rest.empty()) {
        if (!rest.starts_with(':') || rest.size() == 1) {
            return "broker " + quoted + " has something other than ':PORT' after its host";
        }
        rest.remove_prefix(1);
        unsigned port = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
        if (error != std::errc() || end != rest.data() + rest.size() || port == 0 || port > 65535) {
            return "broker " + quoted + " has a port that is not 1 to 65535";
        }
        address.port = static_cast<uint16_t>(port);
    }
    address.host = std::string(host);
    return address;
}
