// Any bytes as the state a run of tervalo-mqtt kept: no crash, and only the
// very bytes a state is written as read back as one. Inputs that start with a
// "+" are made into a state first (its fields from the bytes), which must read
// back as itself when its values are ones a run reaches, and then has one byte
// changed, so that the parser's deeper paths are reached too.

#include "FollowState.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

template <typename Value>
void Take(const uint8_t*& data, size_t& size, Value& value)
{
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
}

void Check(std::string_view text)
{
    if (const auto state = FollowState::Parse(text)) {
        if (state->Text() != text || FollowState::Parse(state->Text()) != state) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || data[0] != '+') {
        Check(std::string_view(reinterpret_cast<const char*>(data), size));
        return 0;
    }
    ++data;
    --size;
    FollowState state;
    uint8_t versionLength = 0;
    Take(data, size, versionLength);
    versionLength = static_cast<uint8_t>(versionLength % 12);
    if (size < versionLength) {
        return 0;
    }
    state.version.assign(reinterpret_cast<const char*>(data), versionLength);
    data += versionLength;
    size -= versionLength;
    auto& averager = state.point.averager;
    Take(data, size, state.clock);
    Take(data, size, state.point.log.length);
    Take(data, size, averager.windowStart.date);
    Take(data, size, averager.windowStart.time);
    int16_t temperature = 0;
    Take(data, size, temperature);
    averager.lastAccepted = temperature % 1000;
    uint8_t samples = 0;
    Take(data, size, samples);
    averager.samples = samples;
    averager.sum = int64_t{averager.lastAccepted} * samples;
    Take(data, size, averager.closed.average);
    uint8_t latest = 0;
    Take(data, size, latest);
    if (latest & 1) {
        state.latestReading = FollowedRecord{};
        Take(data, size, state.latestReading->stamp.date);
        Take(data, size, state.latestReading->temperature);
    }
    if (latest & 2) {
        state.latestWindow = WindowAverage{};
        Take(data, size, state.latestWindow->average);
    }
    const std::string text = state.Text();
    const auto parsed = FollowState::Parse(text);
    // A version with a line break, a value no run reaches: not read back, a
    // whole read next time.
    const bool reachable = state.version.find('\n') == std::string::npos && std::isfinite(averager.closed.average)
                           && (!state.latestReading
                               || (state.latestReading->temperature >= -999 && state.latestReading->temperature <= 999))
                           && (!state.latestWindow || std::isfinite(state.latestWindow->average));
    if (reachable != parsed.has_value() || (parsed && *parsed != state)) {
        std::abort();
    }
    uint16_t at = 0;
    uint8_t byte = 0;
    Take(data, size, at);
    Take(data, size, byte);
    std::string changed = text;
    changed[at % changed.size()] = static_cast<char>(byte);
    Check(changed);
    return 0;
}
