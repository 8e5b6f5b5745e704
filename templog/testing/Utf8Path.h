#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A path from a UTF-8 name, the program's own encoding everywhere: a narrow
// string is the ANSI code page's on Windows, which cannot hold "История".
inline std::filesystem::path Utf8Path(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
