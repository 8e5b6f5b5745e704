#include "PortMap.h"

#include "SerialOs.h"

#include <cstring>
#include <fstream>

namespace comapi32 {

namespace {

constexpr char PortPrefix[] = "COM";
constexpr std::size_t PortPrefixLength = sizeof(PortPrefix) - 1;
constexpr char CommentMark = '#';
constexpr char Separator = '=';
constexpr char Blanks[] = " \t\r";

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string::npos)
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

PortMap::Entry PortMap::ParseLine(const std::string& line)
{
    const std::string text = Trimmed(line);
    if (text.empty() || text.front() == CommentMark)
        return {};
    const auto separator = text.find(Separator);
    if (separator == std::string::npos)
        return {};
    const int port = PortNumber(Trimmed(text.substr(0, separator)).c_str());
    std::string device = Trimmed(text.substr(separator + 1));
    // Only absolute paths: a relative one would depend on the program's
    // working directory.
    if (port == 0 || device.empty() || device.front() != '/')
        return {};
    return {port, std::move(device)};
}

std::string PortMap::DevicePath(int port, const std::vector<std::string>& mapFiles)
{
    std::string device = os::DefaultDevicePath(port);
    for (const auto& file : mapFiles) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            Entry entry = ParseLine(line);
            if (entry.port == port)
                device = std::move(entry.device);
        }
    }
    return device;
}

}  // namespace comapi32
