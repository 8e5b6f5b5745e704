#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

// What the tests need of the system beyond the library's own calls: POSIX.
// Windows has a header of the same name (testing/windows/).
namespace TestSystem {

// FIFOs, device files and permission bits exist here.
inline constexpr bool HasFifos = true;
inline constexpr bool HasDevices = true;
inline constexpr bool HasPermissions = true;

// A new empty folder under the system's temporary one.
inline std::filesystem::path ScratchFolder(std::string_view prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern) : std::filesystem::path();
}

inline bool MakeFifo(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// The permission bits a file gets when create() makes it under umask 022.
template <typename Create>
unsigned ModeCreatedUnder022(const std::string& path, const Create& create)
{
    const mode_t previous = ::umask(022);
    create();
    ::umask(previous);
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 0777) : 0u;
}

}  // namespace TestSystem
