// Windows: the name as UTF-16, opened for appending with every sharing mode
// (the window and the logger may have it open), a disk file only.
#include "LogWritable.h"

#include <windows.h>

namespace LogWritable {

namespace {

QString SystemText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length > 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                                 : QStringLiteral("error %1").arg(error);
    LocalFree(text);
    return message;
}

}  // namespace

std::optional<QString> Check(const QString& path, bool create, bool& present)
{
    const std::wstring name = path.toStdWString();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        present = true;
        return QStringLiteral("the log \"%1\" is not a regular file").arg(path);
    }
    const HANDLE file =
        CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        present = false;
        if (!create && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND))
            return std::nullopt;
        return QStringLiteral("cannot write the log \"%1\": %2").arg(path, SystemText(error));
    }
    present = true;
    const bool regular = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    if (!regular)
        return QStringLiteral("the log \"%1\" is not a regular file").arg(path);
    return std::nullopt;
}

}  // namespace LogWritable
