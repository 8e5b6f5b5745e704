#include "PortLock.h"

#include "PortLockOs.h"
#include "VirtualFiles.h"

#include <array>
#include <charconv>
#include <string>
#include <system_error>
#include <utility>

namespace comvirt {

namespace {

// "<pid>\n"; room for any PID.
constexpr std::size_t PidTextMax = 16;

}  // namespace

PortLock::PortLock(std::string path) : path_(std::move(path)) {}

PortLock::~PortLock()
{
    Release();
}

PortLock::Outcome PortLock::TryTake()
{
    if (fd_ >= 0)
        return Outcome::Taken;
    const Outcome outcome = os::LockFile(path_, fd_);
    if (outcome == Outcome::Taken) {
        // Naming ourselves is a courtesy to others' messages; a failure
        // changes nothing about holding the port.
        if (os::Empty(fd_))
            os::WriteAtStart(fd_, std::to_string(os::ProcessId()) + "\n");
    }
    return outcome;
}

void PortLock::Release()
{
    if (fd_ < 0)
        return;
    // Emptied while still ours, so the file never names a process that has
    // let go; closing the file then drops the lock.
    (void)os::Empty(fd_);
    os::Close(fd_);
    fd_ = -1;
}

int32_t PortLock::ReadHolder(int fd)
{
    std::array<char, PidTextMax> text{};
    const long n = os::ReadFromStart(fd, text.data(), text.size());
    if (n <= 0)
        return 0;
    int32_t pid = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + n, pid);
    if (ec != std::errc() || end == text.data() || pid <= 0 || !os::ProcessAlive(pid))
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
    const Outcome outcome = os::LockFile(path_, fd);
    if (outcome == Outcome::Busy && holderPid != nullptr) {
        // LockFile closes the file when it is busy; look again to read it.
        const int reader = os::OpenToRead(path_);
        if (reader >= 0) {
            *holderPid = ReadHolder(reader);
            os::Close(reader);
        }
    }
    if (fd >= 0)
        os::Close(fd);
    return outcome;
}

}  // namespace comvirt
