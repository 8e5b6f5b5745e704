// Windows: the UTF-8 name widened for the wide API; a name that is a device
// (COM1, NUL) or a pipe is refused by its file type before anything is read.
#include "SettingsText.h"

#include <QString>

#include <windows.h>

namespace SettingsText {

namespace {

// Through Qt, which every part above the serial library links.
std::wstring WideName(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

}  // namespace

bool Read(const std::string& path, long maxBytes, std::string& text)
{
    text.clear();
    const HANDLE file = CreateFileW(WideName(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart <= maxBytes;
    if (ok) {
        text.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t done = 0;
        while (ok && done < text.size()) {
            DWORD n = 0;
            ok = ReadFile(file, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) && n > 0;
            done += n;
        }
    }
    CloseHandle(file);
    if (!ok)
        text.clear();
    return ok;
}

}  // namespace SettingsText
