#include "FollowState.h"

#include "ContentHash.h"
#include "StampReader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <type_traits>

namespace {

constexpr std::string_view Heading = "tervalo-mqtt follow state 1";
constexpr std::string_view CheckName = "check";
constexpr std::string_view FolderName = "tervalo-mqtt";
constexpr std::string_view Extension = ".state";
// A state is under a kilobyte; anything longer is not one.
constexpr size_t LargestState = 4096;
// A temperature field has three characters: -99 to 999.
constexpr int LargestTemperature = 999;
// More samples than ten thousand years of readings in one window is no state.
constexpr int64_t LargestSamples = int64_t{1} << 40;

// A stamp's characters in hexadecimal: any bytes a line carries, on one line.
template <size_t Length>
struct Hex {
    std::array<char, Length>& chars;
};

template <typename State, typename Visit>
void VisitFields(State& state, Visit&& visit)
{
    auto& point = state.point;
    auto& averager = point.averager;
    visit("version", state.version);
    visit("clock", state.clock);
    visit("log-device", point.device);
    visit("log-inode", point.inode);
    visit("log-offset", point.offset);
    visit("log-lines", point.lines);
    visit("log-head-hash", point.headHash);
    visit("log-check-from", point.checkFrom);
    visit("log-check-hash", point.checkHash);
    visit("last-accepted", averager.lastAccepted);
    visit("seen-first", averager.seenFirst);
    visit("first-on-mark", averager.firstOnMark);
    visit("previous-temperature", averager.previousTemperature);
    visit("window-open", averager.windowOpen);
    visit("left-mark", averager.leftMark);
    visit("opened-by", averager.openedBy);
    visit("window-start-date", averager.windowStart.date);
    visit("window-start-time", averager.windowStart.time);
    visit("sum", averager.sum);
    visit("samples", averager.samples);
    visit("last-accepted-before-opening", averager.lastAcceptedBeforeOpening);
    visit("holding-closed", averager.holdingClosed);
    visit("closed-start-date", averager.closed.start.date);
    visit("closed-start-time", averager.closed.start.time);
    visit("closed-average", averager.closed.average);
    visit("closed-sum", averager.closedSum);
    visit("closed-samples", averager.closedSamples);
}

template <typename Value>
std::string ValueText(const Value& value)
{
    if constexpr (std::is_same_v<Value, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<Value, bool>) {
        return value ? "1" : "0";
    } else if constexpr (std::is_same_v<Value, double>) {
        std::array<char, 64> text{};
        const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
        return std::string(text.data(), result.ptr);
    } else if constexpr (std::is_same_v<Value, uint8_t>) {
        return std::to_string(unsigned{value});
    } else if constexpr (std::is_integral_v<Value>) {
        return std::to_string(value);
    } else {
        static constexpr char Digits[] = "0123456789abcdef";
        std::string text;
        for (const char byte : value) {
            text += Digits[static_cast<unsigned char>(byte) >> 4];
            text += Digits[static_cast<unsigned char>(byte) & 15];
        }
        return text;
    }
}

int HexDigit(char digit)
{
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

template <typename Value>
bool ReadValue(std::string_view text, Value& value)
{
    if constexpr (std::is_same_v<Value, std::string>) {
        value = std::string(text);
        return true;
    } else if constexpr (std::is_same_v<Value, bool> || std::is_same_v<Value, uint8_t>) {
        unsigned number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size()
            || number > (std::is_same_v<Value, bool> ? 1 : 255)) {
            return false;
        }
        value = static_cast<Value>(number);
        return true;
    } else if constexpr (std::is_arithmetic_v<Value>) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    } else {
        if (text.size() != 2 * value.size()) {
            return false;
        }
        for (size_t i = 0; i < value.size(); ++i) {
            const int high = HexDigit(text[2 * i]);
            const int low = HexDigit(text[2 * i + 1]);
            if (high < 0 || low < 0) {
                return false;
            }
            value[i] = static_cast<char>(high << 4 | low);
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

// The latest reading and window, each behind a line saying whether there is one.
struct Latest {
    bool hasReading = false;
    FollowedRecord reading;
    bool hasWindow = false;
    WindowAverage window;
};

template <typename State, typename Visit>
void VisitLatest(State& latest, Visit&& visit)
{
    visit("has-reading", latest.hasReading);
    visit("reading-line", latest.reading.line);
    visit("reading-date", latest.reading.stamp.date);
    visit("reading-time", latest.reading.stamp.time);
    visit("reading-temperature", latest.reading.temperature);
    visit("has-window", latest.hasWindow);
    visit("window-date", latest.window.start.date);
    visit("window-time", latest.window.start.time);
    visit("window-average", latest.window.average);
}

std::optional<int64_t> LocalOf(const LogStamp& stamp)
{
    std::array<char, StampReader::StampLength> chars{};
    std::memcpy(chars.data(), stamp.date.data(), stamp.date.size());
    chars[stamp.date.size()] = ' ';
    std::memcpy(chars.data() + stamp.date.size() + 1, stamp.time.data(), stamp.time.size());
    return StampReader().Read(chars.data());
}

bool IsTemperature(int value)
{
    return value >= -LargestTemperature && value <= LargestTemperature;
}

bool IsSum(int64_t sum, int64_t samples)
{
    return samples >= 0 && samples <= LargestSamples && sum >= -LargestTemperature * samples
           && sum <= LargestTemperature * samples;
}

// Values no run of the averager reaches: the averager would overflow its sums.
bool Plausible(const FollowState& state)
{
    const TenMinuteAverager::State& averager = state.point.averager;
    return IsTemperature(averager.lastAccepted) && IsTemperature(averager.previousTemperature)
           && IsTemperature(averager.lastAcceptedBeforeOpening) && IsSum(averager.sum, averager.samples)
           && IsSum(averager.closedSum, averager.closedSamples) && std::isfinite(averager.closed.average)
           && (!state.latestReading || IsTemperature(state.latestReading->temperature))
           && (!state.latestWindow || std::isfinite(state.latestWindow->average));
}

}  // namespace

std::string FollowState::Text() const
{
    std::string text(Heading);
    text += '\n';
    const auto write = [&text](std::string_view name, const auto& value) {
        text += name;
        text += ' ';
        text += ValueText(value);
        text += '\n';
    };
    VisitFields(*this, write);
    Latest latest;
    latest.hasReading = latestReading.has_value();
    latest.reading = latestReading.value_or(FollowedRecord());
    latest.hasWindow = latestWindow.has_value();
    latest.window = latestWindow.value_or(WindowAverage());
    VisitLatest(latest, write);
    text += std::string(CheckName) + ' ' + std::to_string(ContentHash(text)) + '\n';
    return text;
}

std::optional<FollowState> FollowState::Parse(std::string_view text)
{
    std::string_view rest = text;
    if (text.size() > LargestState || !rest.starts_with(Heading) || rest.size() == Heading.size()
        || rest[Heading.size()] != '\n') {
        return std::nullopt;
    }
    rest.remove_prefix(Heading.size() + 1);
    FollowState state;
    Latest latest;
    bool read = true;
    const auto readField = [&rest, &read](std::string_view name, auto& value) {
        std::string_view field;
        read = read && ReadLine(rest, name, field) && ReadValue(field, value);
    };
    VisitFields(state, readField);
    VisitLatest(latest, readField);
    const size_t checked = text.size() - rest.size();
    std::string_view check;
    uint64_t hash = 0;
    if (!read || !ReadLine(rest, CheckName, check) || !ReadValue(check, hash) || !rest.empty()
        || hash != ContentHash(text.substr(0, checked))) {
        return std::nullopt;
    }
    auto& averager = state.point.averager;
    averager.windowStart.local = LocalOf(averager.windowStart);
    averager.closed.start.local = LocalOf(averager.closed.start);
    if (latest.hasReading) {
        latest.reading.stamp.local = LocalOf(latest.reading.stamp);
        state.latestReading = latest.reading;
    }
    if (latest.hasWindow) {
        latest.window.start.local = LocalOf(latest.window.start);
        state.latestWindow = latest.window;
    }
    // Only the very bytes Text writes: no second spelling of a number.
    if (!Plausible(state) || state.Text() != text) {
        return std::nullopt;
    }
    return state;
}

std::optional<std::filesystem::path> FollowState::Folder(const char* stateDirectory, const char* xdgStateHome,
                                                         const char* home)
{
    if (stateDirectory != nullptr && *stateDirectory != '\0') {
        const std::string_view folders(stateDirectory);
        const size_t colon = folders.rfind(':');
        return std::filesystem::path(folders.substr(colon == std::string_view::npos ? 0 : colon + 1));
    }
    // Only an absolute XDG_STATE_HOME counts, as the XDG base directories say.
    if (xdgStateHome != nullptr && *xdgStateHome == '/') {
        return std::filesystem::path(xdgStateHome) / FolderName;
    }
    if (home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "state" / FolderName;
    }
    return std::nullopt;
}

std::filesystem::path FollowState::File(const std::filesystem::path& folder, std::string_view name)
{
    return folder / (std::string(name) + std::string(Extension));
}

std::optional<FollowState> FollowState::Load(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text(LargestState + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return Parse(text);
}

bool FollowState::Save(const std::filesystem::path& file) const
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::filesystem::path written = file;
    written += ".new";
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out << Text();
        out.flush();
        if (!out) {
            std::filesystem::remove(written, error);
            return false;
        }
    }
    std::filesystem::rename(written, file, error);
    if (error) {
        std::filesystem::remove(written, error);
        return false;
    }
    return true;
}

void FollowState::Remove(const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::remove(file, error);
}

bool FollowState::operator==(const FollowState& other) const
{
    return Text() == other.Text();
}
