// The log's files on Windows: handles opened through the wide API (names are
// UTF-8 inside the program, UTF-16 here, never the ANSI code page), read and
// written at offsets and so never in text mode, behind C run-time descriptors.
// Byte-range locks are mandatory here, so the append lock and the claim both
// sit past the end of any log, where no one reads or writes.
#include "LogOs.h"

#include "ContentHash.h"
#include "LogClaim.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cwctype>

namespace templog::os {

namespace {

// The append lock: the byte just below the claim's range.
constexpr uint64_t LockOffset = static_cast<uint64_t>(LogClaim::ClaimOffset) - 1;
// Past the longest claim's details (a process number of 32 bits, the port
// and the program packed below it).
constexpr int64_t LongestClaim = int64_t{1} << 46;
// Between 1601 and 1970, in the 100 ns ticks of a file time.
constexpr int64_t TicksTo1970 = 116444736000000000;
constexpr int64_t TicksPerSecond = 10000000;
constexpr int64_t NanosecondsPerTick = 100;

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring Wide(std::string_view utf8)
{
    if (utf8.empty()) {
        return {};
    }
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Narrow(std::wstring_view wide)
{
    if (wide.empty()) {
        return {};
    }
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                          nullptr);
    return utf8;
}

// The errno value the C run-time library gives the same error.
int ErrorNumber(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
        return EBUSY;
    case ERROR_LOCK_VIOLATION:
    case ERROR_IO_PENDING:
        return EWOULDBLOCK;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_NOT_ENOUGH_QUOTA:
        return ENOSPC;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return ENOTSUP;
    default:
        return EIO;
    }
}

int LastError()
{
    return ErrorNumber(::GetLastError());
}

HANDLE HandleOf(int file)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(file));
}

OVERLAPPED At(uint64_t offset)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

bool LockRange(HANDLE handle, uint64_t offset, uint64_t length, bool exclusive)
{
    OVERLAPPED at = At(offset);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return ::LockFileEx(handle, flags, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &at) != 0;
}

void UnlockRange(HANDLE handle, uint64_t offset, uint64_t length)
{
    OVERLAPPED at = At(offset);
    ::UnlockFileEx(handle, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &at);
}

void Split(LARGE_INTEGER time, int64_t& seconds, int64_t& nanoseconds)
{
    const int64_t ticks = time.QuadPart - TicksTo1970;
    seconds = ticks / TicksPerSecond;
    int64_t rest = ticks % TicksPerSecond;
    if (rest < 0) {
        rest += TicksPerSecond;
        --seconds;
    }
    nanoseconds = rest * NanosecondsPerTick;
}

int StatusOfHandle(HANDLE handle, FileStatus& status)
{
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO times{};
    if (!::GetFileInformationByHandle(handle, &info)
        || !::GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times)) {
        return LastError();
    }
    constexpr DWORD NotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    status.regular = (info.dwFileAttributes & NotPlain) == 0 && ::GetFileType(handle) == FILE_TYPE_DISK;
    status.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // msvcrt's st_ino is always 0: the volume and the file's index tell files apart.
    status.device = info.dwVolumeSerialNumber;
    status.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    Split(times.ChangeTime, status.changeSeconds, status.changeNanoseconds);
    Split(times.LastWriteTime, status.modifySeconds, status.modifyNanoseconds);
    return 0;
}

// A folder is never opened here: an open refused for one says so.
int OpenError(const std::wstring& name)
{
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return EISDIR;
        }
    }
    return ErrorNumber(error);
}

}  // namespace

int Open(std::string_view name, const OpenMode& mode, int& error)
{
    const std::wstring wide = Wide(name);
    const DWORD access = mode.access == Access::Read    ? GENERIC_READ
                         : mode.access == Access::Write ? GENERIC_WRITE
                                                        : GENERIC_READ | GENERIC_WRITE;
    const DWORD disposition = mode.createNew ? CREATE_NEW : mode.create ? OPEN_ALWAYS : OPEN_EXISTING;
    // Shared for everything, deleting and renaming too, as a POSIX file is:
    // a reader never keeps the report from being replaced.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (mode.noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE handle = ::CreateFileW(wide.c_str(), access, ShareAll, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = OpenError(wide);
        return -1;
    }
    const int file = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                       _O_BINARY | (mode.access == Access::Read ? _O_RDONLY : 0));
    if (file < 0) {
        error = EMFILE;
        ::CloseHandle(handle);
        return -1;
    }
    error = 0;
    return file;
}

int Close(int file)
{
    return ::_close(file) == 0 ? 0 : EIO;
}

int Status(int file, FileStatus& status)
{
    return StatusOfHandle(HandleOf(file), status);
}

int StatusOf(std::string_view name, FileStatus& status)
{
    const std::wstring wide = Wide(name);
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A folder is there, and is not a file: told by its attributes alone.
        WIN32_FILE_ATTRIBUTE_DATA attributes{};
        if (::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &attributes)
            && (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            status = FileStatus{};
            return 0;
        }
        return OpenError(wide);
    }
    const int error = StatusOfHandle(handle, status);
    ::CloseHandle(handle);
    return error;
}

int TryLock(int file, LockMode mode)
{
    return LockRange(HandleOf(file), LockOffset, 1, mode == LockMode::Exclusive) ? 0 : LastError();
}

void Unlock(int file)
{
    UnlockRange(HandleOf(file), LockOffset, 1);
}

ClaimResult TryClaim(int file, int64_t offset, int64_t length)
{
    if (LockRange(HandleOf(file), static_cast<uint64_t>(offset), static_cast<uint64_t>(length), true)) {
        return ClaimResult::Taken;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? ClaimResult::HeldElsewhere
                                                                      : ClaimResult::Unsupported;
}

int64_t ClaimedLength(int file, int64_t offset)
{
    // No call names a range's holder: the claim's end is found byte by byte,
    // halving, each byte tried with a shared lock let go at once.
    const HANDLE handle = HandleOf(file);
    const auto locked = [handle, offset](int64_t at) {
        const uint64_t byte = static_cast<uint64_t>(offset + at);
        if (LockRange(handle, byte, 1, false)) {
            UnlockRange(handle, byte, 1);
            return false;
        }
        return true;
    };
    if (!locked(0)) {
        return 0;
    }
    int64_t low = 1;  // the claim covers at least [0, low)
    int64_t high = LongestClaim;
    while (low < high) {
        const int64_t middle = low + (high - low + 1) / 2;
        if (locked(middle - 1)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

bool ClaimMeetsLock(int)
{
    return false;  // the append lock is a range of its own here
}

int64_t ReadAt(int file, char* data, size_t size, uint64_t offset, int& error)
{
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    const DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    if (!::ReadFile(HandleOf(file), data, wanted, &got, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        error = LastError();
        return -1;
    }
    return got;
}

int64_t WriteAt(int file, const char* data, size_t size, uint64_t offset, int& error)
{
    OVERLAPPED at = At(offset);
    DWORD written = 0;
    const DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    if (!::WriteFile(HandleOf(file), data, wanted, &written, &at)) {
        error = LastError();
        return -1;
    }
    return written;
}

int Truncate(int file, uint64_t length)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    return ::SetFileInformationByHandle(HandleOf(file), FileEndOfFileInfo, &end, sizeof end) ? 0 : LastError();
}

int SyncData(int file)
{
    return ::FlushFileBuffers(HandleOf(file)) ? 0 : LastError();
}

void StartWriteback(int, uint64_t, uint64_t)
{
    // No call starts a range early: FlushFileBuffers writes it all at the end.
}

int Reserve(int, uint64_t, uint64_t)
{
    return ENOTSUP;  // left to the write, which puts the old lines back when it fails
}

void AdviseSequential(int, uint64_t, uint64_t) {}

int CopyPermissions(std::string_view, int)
{
    return 0;  // a new file takes its folder's permissions, as the old one did
}

int Replace(std::string_view from, std::string_view to)
{
    // rename refuses an existing target here.
    return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : LastError();
}

int Remove(std::string_view name)
{
    return ::DeleteFileW(Wide(name).c_str()) ? 0 : LastError();
}

void ForEachName(std::string_view folder, const std::function<void(std::string_view)>& visit)
{
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW((Wide(folder) + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring_view name(entry.cFileName);
        if (name != L"." && name != L"..") {
            visit(Narrow(name));
        }
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
}

bool DiskFull(int error)
{
    return error == ENOSPC;
}

uint32_t ProcessId()
{
    return ::GetCurrentProcessId();
}

bool ProcessGone(uint32_t process)
{
    const HANDLE handle = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (handle == nullptr) {
        return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process; access denied is one alive
    }
    const bool ended = ::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    ::CloseHandle(handle);
    return ended;
}

// A folder cannot be opened to lock it here: runs in one folder meet at a
// mutex named after the folder's full path, case folded, as the file system
// compares names. A holder that is killed leaves it abandoned, which the next
// run takes as free.
struct FolderTurn {
    HANDLE mutex = nullptr;
};

void FolderTurnEnd::operator()(FolderTurn* turn) const
{
    ::ReleaseMutex(turn->mutex);
    ::CloseHandle(turn->mutex);
    delete turn;
}

FolderTurnHandle TakeFolderTurn()
{
    const DWORD length = ::GetFullPathNameW(L".", 0, nullptr, nullptr);
    std::wstring folder(length, L'\0');
    folder.resize(::GetFullPathNameW(L".", length, folder.data(), nullptr));
    for (wchar_t& c : folder) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    // A name holds no backslash and is at most MAX_PATH long: the path's hash.
    const std::wstring name = L"Local\\averlin-report-folder-" + std::to_wstring(ContentHash(Narrow(folder)));
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
        return nullptr;
    }
    const DWORD waited = ::WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        ::CloseHandle(mutex);
        return nullptr;
    }
    return FolderTurnHandle(new FolderTurn{mutex});
}

}  // namespace templog::os
