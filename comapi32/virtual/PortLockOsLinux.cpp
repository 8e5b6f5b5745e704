#include "PortLockOs.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace comvirt::os {

namespace {

constexpr mode_t LockFileMode = 0600;

}  // namespace

PortLock::Outcome LockFile(const std::string& path, int& fd)
{
    // O_NONBLOCK: a FIFO put in the file's place must not hold us up.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, LockFileMode);
    if (fd < 0)
        return PortLock::Outcome::Unavailable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        fd = -1;
        return PortLock::Outcome::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return PortLock::Outcome::Taken;
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    fd = -1;
    return busy ? PortLock::Outcome::Busy : PortLock::Outcome::Unavailable;
}

int OpenToRead(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
}

long ReadFromStart(int fd, char* data, std::size_t size)
{
    return ::pread(fd, data, size, 0);
}

bool Empty(int fd)
{
    return ::ftruncate(fd, 0) == 0;
}

void WriteAtStart(int fd, std::string_view text)
{
    (void)!::pwrite(fd, text.data(), text.size(), 0);
}

void Close(int fd)
{
    ::close(fd);
}

bool ProcessAlive(int32_t pid)
{
    // EPERM: the process exists but belongs to someone else.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace comvirt::os
