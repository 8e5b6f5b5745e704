#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

// What the tests need of the system beyond the library's own calls: Windows,
// which has no FIFOs or device files in a folder and no permission bits.
// POSIX has a header of the same name (testing/posix/).
namespace TestSystem {

inline constexpr bool HasFifos = false;
inline constexpr bool HasDevices = false;
inline constexpr bool HasPermissions = false;

// A new empty folder under the system's temporary one.
inline std::filesystem::path ScratchFolder(std::string_view prefix)
{
    static std::atomic<unsigned> made{0};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path()
            / (std::string(prefix) + "-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(made++));
        std::error_code error;
        if (std::filesystem::create_directory(folder, error)) {
            return folder;
        }
    }
    return {};
}

inline bool MakeFifo(const std::string&)
{
    return false;
}

template <typename Create>
unsigned ModeCreatedUnder022(const std::string&, const Create& create)
{
    create();
    return 0;
}

}  // namespace TestSystem
