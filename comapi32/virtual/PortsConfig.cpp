#include "PortsConfig.h"

#include "LineFileReader.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace comvirt {

namespace {

constexpr char CommentMark = '#';
constexpr std::string_view Blanks = " \t\r";

constexpr std::string_view KindChip = "chip";
constexpr std::string_view KindNoChip = "nochip";
constexpr std::string_view KindNoAdapter = "noadapter";
constexpr std::string_view KindAbsent = "absent";
constexpr std::string_view KindBusy = "busy";
constexpr std::string_view TempOption = "temp=";
constexpr std::string_view EchoDelayOption = "echo-delay=";

constexpr double ChipMin = -128.0;
constexpr double ChipMax = 127.0;

std::string_view Trim(std::string_view s)
{
    const size_t first = s.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    const size_t last = s.find_last_not_of(Blanks);
    return s.substr(first, last - first + 1);
}

// Splits off the first blank-separated word.
std::string_view NextWord(std::string_view& rest)
{
    rest = Trim(rest);
    const size_t end = rest.find_first_of(Blanks);
    const std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    return word;
}

std::optional<int8_t> ParseTemperature(std::string_view text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value);
    if (rounded < ChipMin || rounded > ChipMax)
        return std::nullopt;
    return static_cast<int8_t>(rounded);
}

std::optional<uint32_t> ParseEchoDelay(std::string_view text)
{
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > PortsConfig::MaxEchoDelayMs)
        return std::nullopt;
    return value;
}

std::optional<PortSetup> SetupFor(std::string_view kind)
{
    PortSetup setup;
    if (kind == KindChip)
        return setup;
    if (kind == KindNoChip) {
        setup.chipPresent = false;
        return setup;
    }
    if (kind == KindNoAdapter) {
        setup.adapterPresent = false;
        setup.chipPresent = false;
        return setup;
    }
    if (kind == KindAbsent) {
        setup.exists = false;
        return setup;
    }
    if (kind == KindBusy) {
        setup.heldElsewhere = true;
        return setup;
    }
    return std::nullopt;
}

}  // namespace

PortsConfig::PortsConfig()
{
    ports_[2].setup.chipPresent = false;
    ports_[3].setup.adapterPresent = false;
    ports_[3].setup.chipPresent = false;
}

const PortsConfig::Port& PortsConfig::At(int port) const
{
    if (port < 1 || port > PortCount)
        throw std::out_of_range("port number out of range");
    return ports_[static_cast<size_t>(port - 1)];
}

void PortsConfig::ParseLine(std::string_view line)
{
    line = Trim(line.substr(0, line.find(CommentMark)));
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    const int port = VirtualComPort::PortNumber(std::string(Trim(line.substr(0, eq))).c_str());
    if (port == 0)
        return;
    std::string_view rest = line.substr(eq + 1);
    const std::optional<PortSetup> setup = SetupFor(NextWord(rest));
    if (!setup)
        return;
    Port parsed{*setup, std::nullopt};
    for (std::string_view option = NextWord(rest); !option.empty(); option = NextWord(rest)) {
        if (option.starts_with(TempOption)) {
            parsed.fixedTemperature = ParseTemperature(option.substr(TempOption.size()));
            if (!parsed.fixedTemperature)
                return;
        } else if (option.starts_with(EchoDelayOption)) {
            const std::optional<uint32_t> delay = ParseEchoDelay(option.substr(EchoDelayOption.size()));
            if (!delay)
                return;
            parsed.setup.echoDelayMs = *delay;
        } else {
            return;
        }
    }
    ports_[static_cast<size_t>(port - 1)] = parsed;
}

PortsConfig PortsConfig::Parse(std::string_view text)
{
    PortsConfig config;
    comapi32::LineSplitter::Split(text, LineLimit, [&](std::string_view line) { config.ParseLine(line); });
    return config;
}

PortsConfig PortsConfig::Load(const std::string& path)
{
    PortsConfig config;
    const auto result = comapi32::LineFileReader::Read(path, {FileLimit, LineLimit},
                                                       [&](std::string_view line) { config.ParseLine(line); });
    return result == comapi32::LineFileReader::Result::Read ? config : PortsConfig();
}

}  // namespace comvirt
