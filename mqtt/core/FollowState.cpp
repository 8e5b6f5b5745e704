/*
 * Writes a follower's state as named text fields, reads it back and keeps it in a file. Text and
 * Parse both run through VisitFields and then VisitLatest, so one list of fields serves writing
 * and reading, and the two keep the same order. Parse accepts a text if it reads well, holds
 * plausible values and comes out of Text again byte for byte. Save goes through a second file and
 * a rename; Load reads a bounded piece and leaves the judgement to Parse.
 */
#include "FollowState.h"

#include "KeptStateText.h"
#include "LogLayout.h"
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

// State is const when Text writes and not when Parse fills it in. A field added, renamed or moved
// here changes the text, and files kept before no longer read back.
template <typename State, typename Visit>
void VisitFields(State& state, Visit&& visit)
{
    auto& point = state.point;
    visit("version", state.version);
    visit("clock", state.clock);
    visit("log-device", point.log.device);
    visit("log-inode", point.log.inode);
    visit("log-offset", point.log.length);
    visit("log-lines", point.lines);
    visit("log-head-hash", point.log.headHash);
    visit("log-check-from", point.log.checkFrom);
    visit("log-check-hash", point.log.tailHash);
    TenMinuteAverager::State::VisitFields(point.averager, visit);
}

// The latest reading and window, each behind a line saying whether there is one.
struct Latest {
    bool hasReading = false;
    FollowedRecord reading;
    bool hasWindow = false;
    WindowAverage window;
};

// The fields are visited even when their flag is false, with default values in place of the
// missing record, so that the text has the same lines in each case.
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

// The stamp's local time is not among the fields of the latest reading and window; it is worked
// out again from date and time, joined by a space.
std::optional<int64_t> LocalOf(const LogStamp& stamp)
{
    std::array<char, StampReader::StampLength> chars{};
    std::memcpy(chars.data(), stamp.date.data(), stamp.date.size());
    chars[stamp.date.size()] = ' ';
    std::memcpy(chars.data() + stamp.date.size() + 1, stamp.time.data(), stamp.time.size());
    return StampReader().Read(chars.data());
}

// Values no run reaches: the averager's by its own rule, then the latest
// reading's and window's.
bool Plausible(const FollowState& state)
{
    return state.point.averager.Plausible()
           && (!state.latestReading || LogLayout::IsTemperature(state.latestReading->temperature))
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

std::optional<FollowState> FollowState::Parse(std::string_view text)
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
    if (!reader.Good()) {
        return std::nullopt;
    }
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
        // This also refuses a temperature left behind a false has-reading: state carries no
        // reading then, Text writes the defaults, and the bytes differ.
        return std::nullopt;
    }
    return state;
}

std::optional<std::filesystem::path> FollowState::Folder(const char* stateDirectory, const char* xdgStateHome,
                                                         const char* home)
{
    if (stateDirectory != nullptr && *stateDirectory != '\0') {
        const std::string_view folders(stateDirectory);
        // Of several folders joined by colons the last counts: /var/lib/a:/var/lib/b gives
        // /var/lib/b.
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
    // One byte beyond the limit is asked for: a file of 5000 bytes gives 4097, which Parse refuses
    // by its size, while one of 4096 still goes on to be read.
    std::string text(LargestState + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return Parse(text);
}

bool FollowState::Save(const std::filesystem::path& file) const
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    // Written beside the file, so that the rename stays in one folder and a write that fails
    // leaves the old state in place.
    std::filesystem::path written = file;
    written += ".new";
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out << Text();
        // The flush brings write errors out before the stream is tested, and the end of the block
        // closes the file before the rename.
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
    // Equal means equal as kept: the latest stamps' local times are not compared, since Text does
    // not write them.
    return Text() == other.Text();
}
