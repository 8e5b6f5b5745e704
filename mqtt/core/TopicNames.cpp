#include "TopicNames.h"

#include <array>
#include <utility>

namespace {

constexpr char Replacement = '_';
constexpr char Separator = '-';
constexpr std::string_view DeviceIdPrefix = "tervalo_";

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The Russian alphabet in Latin letters, lower case: а..я, then ё.
constexpr std::array<std::string_view, 33> Latin = {
    "a", "b", "v", "g", "d",  "e",  "zh", "z",  "i",    "y", "k", "l", "m", "n",  "o",  "p", "r",
    "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "",  "y", "",  "e", "yu", "ya", "e",
};

// The Cyrillic letter's place in Latin, or -1; code is a Unicode code point.
int RussianLetter(char32_t code)
{
    if (code >= U'а' && code <= U'я') {
        return static_cast<int>(code - U'а');
    }
    if (code >= U'А' && code <= U'Я') {
        return static_cast<int>(code - U'А');
    }
    if (code == U'ё' || code == U'Ё') {
        return 32;
    }
    return -1;
}

// Appends text as name characters, runs of anything else as one "_".
void AppendSpelled(std::string_view text, std::string& out)
{
    const auto replace = [&out] {
        if (!out.empty() && out.back() != Replacement) {
            out.push_back(Replacement);
        }
    };
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (IsNameCharacter(static_cast<char>(byte))) {
                out.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
            } else {
                replace();
            }
            ++i;
            continue;
        }
        // Two-byte UTF-8 holds the Cyrillic block; longer sequences are skipped whole.
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        int letter = -1;
        if (length == 2 && i + 1 < text.size()) {
            const char32_t code = (char32_t{byte & 0x1Fu} << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            letter = RussianLetter(code);
        }
        if (letter >= 0) {
            out.append(Latin[static_cast<size_t>(letter)]);
        } else {
            replace();
        }
        i += length;
    }
}

std::string Spelled(std::string_view text)
{
    std::string out;
    AppendSpelled(text, out);
    while (!out.empty() && out.back() == Replacement) {
        out.pop_back();
    }
    return out;
}

}  // namespace

TopicNames::TopicNames(std::string prefix, std::string name, std::string discoveryPrefix)
    : prefix_(std::move(prefix)), name_(std::move(name)), discoveryPrefix_(std::move(discoveryPrefix))
{
}

std::string TopicNames::Derive(std::string_view host, std::string_view logPath)
{
    // The host's first label: "cupboard.example.org" is "cupboard".
    const std::string hostName = Spelled(host.substr(0, host.find('.')));
    std::string_view file = logPath.substr(logPath.find_last_of('/') + 1);
    if (const size_t dot = file.find_last_of('.'); dot != std::string_view::npos && dot > 0) {
        file = file.substr(0, dot);
    }
    const std::string fileName = Spelled(file);
    if (hostName.empty()) {
        return fileName.empty() ? std::string("log") : fileName;
    }
    return fileName.empty() ? hostName : hostName + Separator + fileName;
}

bool TopicNames::IsValidName(std::string_view name)
{
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        if (!IsNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

bool TopicNames::IsValidPrefix(std::string_view prefix)
{
    if (prefix.empty() || prefix.starts_with('$')) {
        return false;
    }
    size_t levelStart = 0;
    for (size_t i = 0; i <= prefix.size(); ++i) {
        if (i == prefix.size() || prefix[i] == '/') {
            if (i == levelStart) {
                return false;
            }
            levelStart = i + 1;
        } else if (prefix[i] == '+' || prefix[i] == '#' || prefix[i] == '\0' || prefix[i] == '"' || prefix[i] == '\\'
                   || static_cast<unsigned char>(prefix[i]) < 0x20) {
            // Wildcards and what JSON would have to escape in the configs.
            return false;
        }
    }
    return true;
}

std::string TopicNames::DeviceId() const
{
    return std::string(DeviceIdPrefix) + name_;
}

std::string TopicNames::UniqueId(std::string_view sensor) const
{
    return DeviceId() + "_" + std::string(sensor);
}

std::string TopicNames::DiscoveryConfig(std::string_view sensor) const
{
    return discoveryPrefix_ + "/sensor/" + DeviceId() + "/" + std::string(sensor) + "/config";
}
