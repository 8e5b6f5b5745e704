#include "ChipMemoryFile.h"

#include "LineFileReader.h"
#include "VirtualFiles.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <utility>

namespace comvirt {

namespace {

constexpr std::string_view KeyTH = "th";
constexpr std::string_view KeyTL = "tl";
constexpr std::string_view KeyStatus = "status";
constexpr std::string_view TempSuffix = ".tmp";

std::optional<uint8_t> ParseByte(std::string_view text)
{
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > 0xFF)
        return std::nullopt;
    return static_cast<uint8_t>(value);
}

// TH, TL and status as far as read, in that order.
using Registers = std::array<std::optional<uint8_t>, 3>;

void TakeLine(std::string_view line, Registers& registers)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    const std::string_view key = line.substr(0, eq);
    const std::optional<uint8_t> value = ParseByte(line.substr(eq + 1));
    if (key == KeyTH)
        registers[0] = value;
    else if (key == KeyTL)
        registers[1] = value;
    else if (key == KeyStatus)
        registers[2] = value;
}

std::optional<ChipMemory> Complete(const Registers& registers)
{
    if (!registers[0] || !registers[1] || !registers[2])
        return std::nullopt;
    return ChipMemory{*registers[0], *registers[1], *registers[2]};
}

}  // namespace

ChipMemoryFile::ChipMemoryFile(std::string path) : path_(std::move(path)) {}

std::string ChipMemoryFile::Format(const ChipMemory& memory)
{
    std::ostringstream out;
    out << KeyTH << '=' << unsigned{memory.th} << '\n'
        << KeyTL << '=' << unsigned{memory.tl} << '\n'
        << KeyStatus << '=' << unsigned{memory.status} << '\n';
    return out.str();
}

std::optional<ChipMemory> ChipMemoryFile::Parse(std::string_view text)
{
    Registers registers;
    comapi32::LineSplitter::Split(text, LineLimit, [&](std::string_view line) { TakeLine(line, registers); });
    return Complete(registers);
}

std::optional<ChipMemory> ChipMemoryFile::Load() const
{
    Registers registers;
    const auto result = comapi32::LineFileReader::Read(path_, {FileLimit, LineLimit},
                                                       [&](std::string_view line) { TakeLine(line, registers); });
    if (result != comapi32::LineFileReader::Result::Read)
        return std::nullopt;
    return Complete(registers);
}

bool ChipMemoryFile::Save(const ChipMemory& memory) const
{
    return os::WriteReplacing(path_, path_ + std::string(TempSuffix), Format(memory));
}

}  // namespace comvirt
