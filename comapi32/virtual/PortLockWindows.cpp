// Windows: the lock is LockFileEx on a byte far past the end of the lock
// file. Windows' byte-range locks are mandatory, so a lock on the PID's
// bytes would keep others from reading who holds the port; one past the end
// keeps nobody from anything but the lock.
#include "PortLock.h"

#include "WideName.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

namespace comvirt {

namespace {

// "<pid>\n"; room for any PID.
constexpr std::size_t PidTextMax = 16;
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

bool ProcessAlive(int32_t pid)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;  // there, but someone else's
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

}  // namespace

PortLock::PortLock(std::string path) : path_(std::move(path)) {}

PortLock::~PortLock()
{
    Release();
}

PortLock::Outcome PortLock::Lock(const std::string& path, int& fd)
{
    const DWORD attributes = GetFileAttributesW(comapi32::WideName(path).c_str());
    // A folder or a device in the file's place is never taken.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        fd = -1;
        return Outcome::Unavailable;
    }
    fd = OpenShared(path, _O_RDWR | _O_CREAT);
    if (fd < 0)
        return Outcome::Unavailable;
    if (GetFileType(HandleOf(fd)) != FILE_TYPE_DISK) {
        _close(fd);
        fd = -1;
        return Outcome::Unavailable;
    }
    if (LockByte(fd))
        return Outcome::Taken;
    const bool busy = GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING;
    _close(fd);
    fd = -1;
    return busy ? Outcome::Busy : Outcome::Unavailable;
}

PortLock::Outcome PortLock::TryTake()
{
    if (fd_ >= 0)
        return Outcome::Taken;
    const Outcome outcome = Lock(path_, fd_);
    if (outcome == Outcome::Taken) {
        // Naming ourselves is a courtesy to others' messages; a failure
        // changes nothing about holding the port.
        std::array<char, PidTextMax> text{};
        const int length =
            std::snprintf(text.data(), text.size(), "%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
        if (_chsize_s(fd_, 0) == 0 && _lseeki64(fd_, 0, SEEK_SET) == 0)
            (void)_write(fd_, text.data(), static_cast<unsigned>(length));
    }
    return outcome;
}

void PortLock::Release()
{
    if (fd_ < 0)
        return;
    // Emptied while still ours, so the file never names a process that has
    // let go; closing the file then drops the lock.
    (void)_chsize_s(fd_, 0);
    _close(fd_);
    fd_ = -1;
}

int32_t PortLock::ReadHolder(int fd)
{
    std::array<char, PidTextMax> text{};
    if (_lseeki64(fd, 0, SEEK_SET) != 0)
        return 0;
    const int n = _read(fd, text.data(), static_cast<unsigned>(text.size()));
    if (n <= 0)
        return 0;
    int32_t pid = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + n, pid);
    if (ec != std::errc() || end == text.data() || pid <= 0 || !ProcessAlive(pid))
        return 0;
    return pid;
}

PortLock::Outcome PortLock::Probe(int32_t* holderPid) const
{
    if (holderPid != nullptr)
        *holderPid = 0;
    if (fd_ >= 0)
        return Outcome::Taken;
    int fd = -1;
    const Outcome outcome = Lock(path_, fd);
    if (outcome == Outcome::Busy && holderPid != nullptr) {
        const int reader = OpenShared(path_, _O_RDONLY);
        if (reader >= 0) {
            *holderPid = ReadHolder(reader);
            _close(reader);
        }
    }
    if (fd >= 0)
        _close(fd);
    return outcome;
}

}  // namespace comvirt
