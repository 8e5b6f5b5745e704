#pragma once

#include <string>
#include <string_view>

// Pieces of JSON written by hand, for speed on a few thousand points.
namespace json {

// text as a JSON string, quotes included; bytes that are no UTF-8 are
// replaced, so that a file name of another encoding still makes valid JSON.
std::string Quote(std::string_view text);
// A number with up to decimals places, no trailing zeros; "null" when not finite.
std::string Number(double value, int decimals);

}  // namespace json
