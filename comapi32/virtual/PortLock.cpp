#include "PortLock.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace comvirt {

namespace {
constexpr mode_t LockFileMode = 0600;
}

PortLock::PortLock(std::string path) : path_(std::move(path)) {}

PortLock::~PortLock()
{
    Release();
}

PortLock::Outcome PortLock::Lock(const std::string& path, int& fd)
{
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, LockFileMode);
    if (fd < 0)
        return Outcome::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Outcome::Taken;
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    fd = -1;
    return busy ? Outcome::Busy : Outcome::Unavailable;
}

PortLock::Outcome PortLock::TryTake()
{
    if (fd_ >= 0)
        return Outcome::Taken;
    return Lock(path_, fd_);
}

void PortLock::Release()
{
    if (fd_ < 0)
        return;
    // Closing the descriptor drops the lock.
    ::close(fd_);
    fd_ = -1;
}

PortLock::Outcome PortLock::Probe() const
{
    if (fd_ >= 0)
        return Outcome::Taken;
    int fd = -1;
    const Outcome outcome = Lock(path_, fd);
    if (fd >= 0)
        ::close(fd);
    return outcome;
}

}  // namespace comvirt
