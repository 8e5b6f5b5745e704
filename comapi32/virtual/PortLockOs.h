#pragma once

#include "PortLock.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The system's side of PortLock, one file per system (PortLockOsLinux.cpp
// with flock, PortLockOsWindows.cpp with LockFileEx). Files are the C
// runtime's descriptors.
namespace comvirt::os {

// Opens the lock file, creating it, and locks it without waiting. Taken:
// fd is the open file that holds the lock; otherwise fd is -1. Anything but
// a regular file in the file's place is Unavailable.
PortLock::Outcome LockFile(const std::string& path, int& fd);

// The lock file opened for reading alone, lock or no lock; -1 when it
// cannot be.
int OpenToRead(const std::string& path);

// Up to size bytes from the start of the file; how many were read, 0 or
// less when none.
long ReadFromStart(int fd, char* data, std::size_t size);

// Empties the file; false when it could not.
bool Empty(int fd);

// Puts text at the start of the file; a failure goes unnoticed.
void WriteAtStart(int fd, std::string_view text);

void Close(int fd);

// The PID names a running process, this user's or another's.
bool ProcessAlive(int32_t pid);

}  // namespace comvirt::os
