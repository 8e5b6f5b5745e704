#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Which file a name leads to now, to tell the log from another that takes its
// name later, and its size. One file per system (FileIdentityLinux.cpp,
// FileIdentityWindows.cpp): the C library's st_ino is always 0 on Windows.
namespace FileIdentity {

struct Identity {
    uint64_t device = 0;  // the file system (a volume's serial number on Windows)
    uint64_t inode = 0;   // the file on it (its file index on Windows)
    uint64_t size = 0;
};

std::optional<Identity> Of(const QString& path);

}  // namespace FileIdentity
