/*
 * Opens a path just long enough to read its volume serial number, file index and size, and gives
 * nothing if either step fails.
 */
#include "FileIdentity.h"

#include <string>

#include <windows.h>

namespace FileIdentity {

std::optional<Identity> Of(const QString& path)
{
    // Opened for no access at all, shared every way: it only names the file.
    const std::wstring name = path.toStdWString();
    // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened too.
    const HANDLE file = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    // Closed before the result is checked, so that a failed query does not leak the handle.
    CloseHandle(file);
    if (!known) {
        return std::nullopt;
    }
    // The high half is widened before the shift, which 32 bits could not hold: high 1 and low 5
    // give 4294967301.
    const auto wide = [](DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; };
    return Identity{information.dwVolumeSerialNumber, wide(information.nFileIndexHigh, information.nFileIndexLow),
                    wide(information.nFileSizeHigh, information.nFileSizeLow)};
}

}  // namespace FileIdentity
