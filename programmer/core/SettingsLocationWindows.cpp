// Windows: wide names; a folder is writable when a probe file can be made in
// it (the access lists and a read-only medium decide, not mode bits); folders
// have no owner to go by, so OwnerOf names none and only the writable check
// sends an installed copy's settings to %APPDATA%.
#include "SettingsLocation.h"

#include <QString>

#include <windows.h>

namespace {

// Through Qt, which every part above the serial library links.
std::wstring WideName(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

constexpr wchar_t ProbeName[] = L".settings-probe-";

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

}  // namespace

bool SettingsLocation::Exists(const std::string& path)
{
    return GetFileAttributesW(WideName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

SettingsLocation::UserId SettingsLocation::CurrentUser()
{
    // Not compared with any owner on Windows (OwnerOf names none).
    return RootUser;
}

bool SettingsLocation::DirectoryWritable(const std::string& directory)
{
    if (directory.empty())
        return false;
    std::wstring probe = WideName(directory);
    if (!IsSeparator(probe.back()))
        probe += L'\\';
    probe += ProbeName + std::to_wstring(GetCurrentProcessId());
    // Gone again when closed (which needs the right to delete it).
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool SettingsLocation::FileWritable(const std::string& path)
{
    const HANDLE file = CreateFileW(WideName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

std::optional<SettingsLocation::UserId> SettingsLocation::OwnerOf(const std::string&)
{
    return std::nullopt;
}

bool SettingsLocation::MakeFoldersFor(const std::string& path)
{
    const std::wstring wide = WideName(path);
    std::size_t last = wide.size();
    while (last > 0 && !IsSeparator(wide[last - 1]))
        --last;
    // Each folder on the way to the file; the drive ("C:") is no step.
    for (std::size_t at = 0; at + 1 < last; ++at) {
        if (!IsSeparator(wide[at + 1]))
            continue;
        const std::wstring folder = wide.substr(0, at + 1);
        if (folder.back() == L':' || IsSeparator(folder.back()))
            continue;
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS
            && GetLastError() != ERROR_ACCESS_DENIED)
            return false;
    }
    return true;
}
