// Windows: the lock is LockFileEx on a byte far past the end of the lock
// file. Windows' byte-range locks are mandatory, so a lock on the PID's
// bytes would keep others from reading who holds the port; one past the end
// keeps nobody from anything but the lock.
#include "PortLockOs.h"

#include "WideName.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

namespace comvirt::os {

namespace {

// The locked byte: past any PID text, within what LockFileEx can address.
constexpr DWORD LockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD LockLength = 1;

int OpenShared(const std::string& path, int flags)
{
    // Shared for reading and writing: the lock, not the sharing mode, tells
    // who holds the port.
    return _wsopen(comapi32::WideName(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                   _S_IREAD | _S_IWRITE);
}

HANDLE HandleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool LockByte(int fd)
{
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = LockOffsetHigh;
    return LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, LockLength, 0, &at) != 0;
}

}  // namespace

PortLock::Outcome LockFile(const std::string& path, int& fd)
{
    const DWORD attributes = GetFileAttributesW(comapi32::WideName(path).c_str());
    // A folder or a device in the file's place is never taken.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        fd = -1;
        return PortLock::Outcome::Unavailable;
    }
    fd = OpenShared(path, _O_RDWR | _O_CREAT);
    if (fd < 0)
        return PortLock::Outcome::Unavailable;
    if (GetFileType(HandleOf(fd)) != FILE_TYPE_DISK) {
        _close(fd);
        fd = -1;
        return PortLock::Outcome::Unavailable;
    }
    if (LockByte(fd))
        return PortLock::Outcome::Taken;
    const bool busy = GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING;
    _close(fd);
    fd = -1;
    return busy ? PortLock::Outcome::Busy : PortLock::Outcome::Unavailable;
}

int OpenToRead(const std::string& path)
{
    return OpenShared(path, _O_RDONLY);
}

long ReadFromStart(int fd, char* data, std::size_t size)
{
    if (_lseeki64(fd, 0, SEEK_SET) != 0)
        return 0;
    return _read(fd, data, static_cast<unsigned>(size));
}

bool Empty(int fd)
{
    return _chsize_s(fd, 0) == 0;
}

void WriteAtStart(int fd, std::string_view text)
{
    if (_lseeki64(fd, 0, SEEK_SET) == 0)
        (void)_write(fd, text.data(), static_cast<unsigned>(text.size()));
}

void Close(int fd)
{
    _close(fd);
}

bool ProcessAlive(int32_t pid)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;  // there, but someone else's
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

}  // namespace comvirt::os
