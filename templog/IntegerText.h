#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Reads text as an integer the way the log's temperature fields are read:
// leading spaces, an optional "-" or "+", then decimal digits, or hexadecimal
// digits of either case after "$", "x", "X", "0x" or "0X". Nothing may
// follow, and text without digits is no integer. Values outside the 32-bit
// signed range are refused.
std::optional<int32_t> ParseInteger(std::string_view text);
