#include "ChipMemoryFile.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include <unistd.h>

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
    std::optional<uint8_t> th, tl, status;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq);
        const std::optional<uint8_t> value = ParseByte(line.substr(eq + 1));
        if (key == KeyTH)
            th = value;
        else if (key == KeyTL)
            tl = value;
        else if (key == KeyStatus)
            status = value;
    }
    if (!th || !tl || !status)
        return std::nullopt;
    return ChipMemory{*th, *tl, *status};
}

std::optional<ChipMemory> ChipMemoryFile::Load() const
{
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Parse(text);
}

bool ChipMemoryFile::Save(const ChipMemory& memory) const
{
    const std::string temp = path_ + std::string(TempSuffix);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << Format(memory);
        out.flush();
        if (!out) {
            out.close();
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path_.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace comvirt
