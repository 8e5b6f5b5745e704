// Windows: wide names throughout (the state folder may lie under a user
// name in any script), binary files, MoveFileExW to replace (rename refuses
// an existing target). A folder under the user's own temporary folder is
// private to the user already, so WhyNotPrivate checks only that it is one.
#include "VirtualFiles.h"

#include "WideName.h"

#include <string>

#include <windows.h>

namespace comvirt::os {

namespace {

constexpr wchar_t FallbackName[] = L"comapi32-virtual";

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

}  // namespace

int MakeDirectories(const std::string& path)
{
    const std::wstring wide = comapi32::WideName(path);
    // Each folder on the way; the drive ("C:") and a UNC server are no step.
    for (std::size_t at = 0; at <= wide.size(); ++at) {
        if (at != wide.size() && !IsSeparator(wide[at]))
            continue;
        const std::wstring prefix = wide.substr(0, at);
        if (prefix.empty() || prefix.back() == L':' || IsSeparator(prefix.back()))
            continue;
        if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS
            && GetLastError() != ERROR_ACCESS_DENIED)
            return static_cast<int>(GetLastError());
    }
    return 0;
}

std::string WhyNotPrivate(const std::string& path, int createError)
{
    const DWORD attributes = GetFileAttributesW(comapi32::WideName(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "cannot be created: error " + std::to_string(createError != 0 ? createError : GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return "is not a directory";
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return "is read-only";
    return {};
}

std::string FallbackDirectory()
{
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        return {};
    return comapi32::Utf8Name(std::wstring(temp, length) + FallbackName);
}

bool WriteReplacing(const std::string& path, const std::string& temp, std::string_view text)
{
    const std::wstring wideTemp = comapi32::WideName(temp);
    (void)DeleteFileW(wideTemp.c_str());
    const HANDLE file =
        CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)
                       && written == text.size() && FlushFileBuffers(file);
    const bool closed = CloseHandle(file) != 0;
    if (!whole || !closed
        || !MoveFileExW(wideTemp.c_str(), comapi32::WideName(path).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        (void)DeleteFileW(wideTemp.c_str());
        return false;
    }
    return true;
}

int32_t ProcessId()
{
    return static_cast<int32_t>(GetCurrentProcessId());
}

std::string PortFileStem(int port)
{
    return "virtual-COM" + std::to_string(port);
}

}  // namespace comvirt::os
