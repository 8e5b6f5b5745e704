#include "PortLock.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace comvirt {

namespace {

constexpr mode_t LockFileMode = 0600;
// "<pid>\n"; room for any PID.
constexpr std::size_t PidTextMax = 16;

bool ProcessAlive(int32_t pid)
{
    // EPERM: the process exists but belongs to someone else.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

PortLock::PortLock(std::string path) : path_(std::move(path)) {}

PortLock::~PortLock()
{
    Release();
}

PortLock::Outcome PortLock::Lock(const std::string& path, int& fd)
{
    // O_NONBLOCK: a FIFO put in the file's place must not hold us up.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, LockFileMode);
    if (fd < 0)
        return Outcome::Unavailable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        fd = -1;
        return Outcome::Unavailable;
    }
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
    const Outcome outcome = Lock(path_, fd_);
    if (outcome == Outcome::Taken) {
        // Naming ourselves is a courtesy to others' messages; a failure
        // changes nothing about holding the port.
        std::array<char, PidTextMax> text{};
        const int length = std::snprintf(text.data(), text.size(), "%d\n", static_cast<int>(::getpid()));
        if (::ftruncate(fd_, 0) == 0)
            (void)!::pwrite(fd_, text.data(), static_cast<size_t>(length), 0);
    }
    return outcome;
}

void PortLock::Release()
{
    if (fd_ < 0)
        return;
    // Emptied while still ours, so the file never names a process that has
    // let go; closing the descriptor then drops the lock.
    (void)!::ftruncate(fd_, 0);
    ::close(fd_);
    fd_ = -1;
}

int32_t PortLock::ReadHolder(int fd)
{
    std::array<char, PidTextMax> text{};
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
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
        // Lock() closes the file when it is busy; look again to read it.
        const int reader = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (reader >= 0) {
            *holderPid = ReadHolder(reader);
            ::close(reader);
        }
    }
    if (fd >= 0)
        ::close(fd);
    return outcome;
}

}  // namespace comvirt
