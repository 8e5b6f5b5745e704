// Any bytes as the state a run left: no crash, and only the very bytes a state
// is written as read back as one.

#include "ReportState.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto state = ReportState::Parse(text)) {
        if (state->Text() != text || ReportState::Parse(state->Text()) != state) {
            std::abort();
        }
    }
    return 0;
}
