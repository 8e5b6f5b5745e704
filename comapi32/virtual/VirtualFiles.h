#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the emulated ports and chips need of the file system and the process,
// one file per system (VirtualFilesLinux.cpp, VirtualFilesWindows.cpp).
namespace comvirt::os {

// Creates the folder and those leading to it, private to this user; an
// existing folder is success. The system's error number of the step that
// failed, else 0.
int MakeDirectories(const std::string& path);

// Empty when the path is a folder only this user can change, else why it is
// not, for a message. createError: what MakeDirectories answered.
std::string WhyNotPrivate(const std::string& path, int createError);

// The state folder when neither COMAPI32_VIRTUAL_DIR nor XDG_RUNTIME_DIR
// names one: a folder of this user's under the system's temporary folder.
std::string FallbackDirectory();

// Puts text into path whole or not at all, written first under temp (a
// fresh file; whatever had that name goes) and then moved over path.
bool WriteReplacing(const std::string& path, const std::string& temp, std::string_view text);

int32_t ProcessId();

// The start of the names of port n's files in the state folder: "COM1" on
// POSIX; on Windows "COM1" with any extension names the port itself, so
// "virtual-COM1" there.
std::string PortFileStem(int port);

}  // namespace comvirt::os
