#include "FollowState.h"

#include "KeptStateText.h"
#include "StampReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace {

constexpr std::string_view Heading = "tervalo-mqtt follow state 1";
constexpr std::string_view FolderName = "tervalo-mqtt";
constexpr std::string_view Extension = ".state";
// A state is under a kilobyte; anything longer is not one.
constexpr size_t LargestState = 4096;
// A temperature field has three characters: -99 to 999.
constexpr int LargestTemperature = 999;
// More samples than ten thousand years of readings in one window is no state.
constexpr int64_t LargestSamples = int64_t{1} << 40;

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
    KeptStateText text(Heading);
    const auto write = [&text](std::string_view name, const auto& value) { text.Write(name, value); };
    VisitFields(*this, write);
    Latest latest;
    latest.hasReading = latestReading.has_value();
    latest.reading = latestReading.value_or(FollowedRecord());
    latest.hasWindow = latestWindow.has_value();
    latest.window = latestWindow.value_or(WindowAverage());
    VisitLatest(latest, write);
    return text.Sealed();
}

std::optional<FollowState> FollowState::Parse(std::string_view text, std::string_view version, uint64_t clock)
{
    if (text.size() > LargestState) {
        return std::nullopt;
    }
    KeptStateText::Reader reader(text, Heading);
    FollowState state;
    Latest latest;
    const auto readField = [&reader](std::string_view name, auto& value) { reader.Read(name, value); };
    VisitFields(state, readField);
    VisitLatest(latest, readField);
    if (!reader.Good() || state.version != version || state.clock != clock) {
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

std::optional<FollowState> FollowState::Load(const std::filesystem::path& file, std::string_view version,
                                             uint64_t clock)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text(LargestState + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return Parse(text, version, clock);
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
