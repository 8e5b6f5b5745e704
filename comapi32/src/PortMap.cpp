#include "PortMap.h"

#include "LineFileReader.h"
#include "SerialOs.h"

#include <cstring>

namespace comapi32 {

namespace {

constexpr char PortPrefix[] = "COM";
constexpr std::size_t PortPrefixLength = sizeof(PortPrefix) - 1;
constexpr char CommentMark = '#';
constexpr char Separator = '=';
constexpr char Blanks[] = " \t\r";
// A port map holds a handful of lines; anything near these sizes is not
// one. A line has room for the longest path the system accepts.
constexpr std::size_t MapFileLimit = 64 * 1024;
constexpr std::size_t MapLineLimit = 4096 + 64;

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

int PortMap::PortNumber(const char* name)
{
    // Exactly "COM" and one digit: "COM12" or "COM1 " are other names.
    if (name == nullptr || std::strncmp(name, PortPrefix, PortPrefixLength) != 0)
        return 0;
    const char digit = name[PortPrefixLength];
    if (digit == '\0' || name[PortPrefixLength + 1] != '\0')
        return 0;
    const int port = digit - '0';
    return port >= FirstPort && port <= LastPort ? port : 0;
}

PortMap::Entry PortMap::ParseLine(std::string_view line)
{
    const std::string_view text = Trimmed(line);
    if (text.empty() || text.front() == CommentMark)
        return {};
    const auto separator = text.find(Separator);
    if (separator == std::string_view::npos)
        return {};
    const int port = PortNumber(std::string(Trimmed(text.substr(0, separator))).c_str());
    const std::string_view device = Trimmed(text.substr(separator + 1));
    // Only absolute paths: a relative one would depend on the program's
    // working directory. A NUL cannot be in a path.
    if (port == 0 || device.empty() || device.front() != '/' || device.find('\0') != std::string_view::npos)
        return {};
    return {port, std::string(device)};
}

std::string PortMap::DevicePath(int port, const std::vector<std::string>& mapFiles)
{
    std::string device = os::DefaultDevicePath(port);
    for (const auto& file : mapFiles) {
        // A file is taken whole or not at all: one that is not a regular
        // file, too large or unreadable counts as missing.
        std::string named;
        const auto result = LineFileReader::Read(file, {MapFileLimit, MapLineLimit}, [&](std::string_view line) {
            Entry entry = ParseLine(line);
            if (entry.port == port)
                named = std::move(entry.device);
        });
        if (result == LineFileReader::Result::Read && !named.empty())
            device = std::move(named);
    }
    return device;
}

}  // namespace comapi32
