#pragma once

#include <string>
#include <string_view>

namespace comapi32 {

// A UTF-8 name as Windows' wide API takes it; empty for bytes that are no
// UTF-8. Narrow names would go through the ANSI code page instead.
std::wstring WideName(std::string_view utf8);
// And back, for names Windows hands out.
std::string Utf8Name(std::wstring_view wide);

}  // namespace comapi32
