// Any bytes as the state a run left: no crash, and only the very bytes a state
// is written as read back as one. Inputs that start with a "+" are made into a
// state first (its fields from the bytes), which must read back as itself,
// and then has one byte changed, so that the parser's deeper paths are reached
// too: a random text seldom gets past the first line.

#include "ReportState.h"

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
    if (const auto state = ReportState::Parse(text)) {
        if (state->Text() != text || ReportState::Parse(state->Text()) != state) {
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
    ReportState state;
    uint8_t versionLength = 0;
    Take(data, size, versionLength);
    versionLength = static_cast<uint8_t>(versionLength % 12);
    if (size < versionLength) {
        return 0;
    }
    state.version.assign(reinterpret_cast<const char*>(data), versionLength);
    data += versionLength;
    size -= versionLength;
    Take(data, size, state.decimalSeparator);
    Take(data, size, state.firstLastAccepted);
    Take(data, size, state.log.length);
    Take(data, size, state.resumeOffset);
    Take(data, size, state.lastAccepted);
    Take(data, size, state.reportChangeNanoseconds);
    Take(data, size, state.reportTailHash);
    const std::string text = state.Text();
    const auto parsed = ReportState::Parse(text);
    // A version with a line break in it is not read back: the next run reads the whole log.
    if (state.version.find('\n') == std::string::npos && parsed != state) {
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
