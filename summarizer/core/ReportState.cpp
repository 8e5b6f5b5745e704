#include "ReportState.h"

#include "ContentHash.h"

#include <charconv>
#include <type_traits>

namespace {

constexpr std::string_view Heading = "averlin report state 1";
constexpr std::string_view CheckName = "check";

// Each field under its name, in the order written.
template <typename State, typename Visit>
void VisitFields(State& state, Visit&& visit)
{
    visit("version", state.version);
    visit("decimal-separator", state.decimalSeparator);
    visit("first-last-accepted", state.firstLastAccepted);
    visit("depends-on-first", state.dependsOnFirst);
    visit("log-device", state.logDevice);
    visit("log-inode", state.logInode);
    visit("log-length", state.logLength);
    visit("log-head-hash", state.logHeadHash);
    visit("log-check-from", state.logCheckFrom);
    visit("log-tail-hash", state.logTailHash);
    visit("resume-offset", state.resumeOffset);
    visit("resume-line", state.resumeLine);
    visit("last-accepted", state.lastAccepted);
    visit("report-device", state.reportDevice);
    visit("report-inode", state.reportInode);
    visit("report-length", state.reportLength);
    visit("report-change-seconds", state.reportChangeSeconds);
    visit("report-change-nanoseconds", state.reportChangeNanoseconds);
    visit("report-modify-seconds", state.reportModifySeconds);
    visit("report-modify-nanoseconds", state.reportModifyNanoseconds);
    visit("report-resume", state.reportResume);
    visit("report-check-from", state.reportCheckFrom);
    visit("report-tail-hash", state.reportTailHash);
}

template <typename Value>
std::string ValueText(const Value& value)
{
    if constexpr (std::is_same_v<Value, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<Value, char>) {
        return std::to_string(static_cast<unsigned char>(value));
    } else if constexpr (std::is_same_v<Value, bool>) {
        return value ? "1" : "0";
    } else {
        return std::to_string(value);
    }
}

template <typename Value>
bool ReadValue(std::string_view text, Value& value)
{
    if constexpr (std::is_same_v<Value, std::string>) {
        value = std::string(text);
        return true;
    } else {
        using Number = std::conditional_t<std::is_same_v<Value, char> || std::is_same_v<Value, bool>, unsigned, Value>;
        Number number{};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size()) {
            return false;
        }
        if constexpr (std::is_same_v<Value, char>) {
            if (number > 255) {
                return false;
            }
            value = static_cast<char>(static_cast<unsigned char>(number));
        } else if constexpr (std::is_same_v<Value, bool>) {
            if (number > 1) {
                return false;
            }
            value = number == 1;
        } else {
            value = number;
        }
        return true;
    }
}

// The next "name value" line of text, taken off it.
bool ReadLine(std::string_view& text, std::string_view name, std::string_view& value)
{
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) {
        return false;
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != ' ') {
        return false;
    }
    value = line.substr(name.size() + 1);
    return true;
}

}  // namespace

std::string ReportState::Text() const
{
    std::string text(Heading);
    text += '\n';
    VisitFields(*this, [&text](std::string_view name, const auto& value) {
        text += name;
        text += ' ';
        text += ValueText(value);
        text += '\n';
    });
    text += std::string(CheckName) + ' ' + std::to_string(ContentHash(text)) + '\n';
    return text;
}

std::optional<ReportState> ReportState::Parse(std::string_view text)
{
    std::string_view rest = text;
    if (!rest.starts_with(Heading) || rest.size() == Heading.size() || rest[Heading.size()] != '\n') {
        return std::nullopt;
    }
    rest.remove_prefix(Heading.size() + 1);
    ReportState state;
    bool read = true;
    VisitFields(state, [&rest, &read](std::string_view name, auto& value) {
        std::string_view field;
        read = read && ReadLine(rest, name, field) && ReadValue(field, value);
    });
    const size_t checked = text.size() - rest.size();
    std::string_view check;
    uint64_t hash = 0;
    if (!read || !ReadLine(rest, CheckName, check) || !ReadValue(check, hash) || !rest.empty()
        || hash != ContentHash(text.substr(0, checked))) {
        return std::nullopt;
    }
    // Only the very bytes Text writes: no second spelling of a number.
    if (state.Text() != text) {
        return std::nullopt;
    }
    return state;
}
