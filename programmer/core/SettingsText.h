#pragma once

#include <string>

// Reading the settings file's bytes, one file per system
// (SettingsTextLinux.cpp, SettingsTextWindows.cpp): what stands at the path
// must not hang the program before its window shows.
namespace SettingsText {

// The file's bytes; true also when there is no file (text empty), false when
// it exists but cannot be read, or is not a regular file of at most maxBytes.
bool Read(const std::string& path, long maxBytes, std::string& text);

}  // namespace SettingsText
