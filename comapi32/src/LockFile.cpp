#include "LockFile.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace comapi32 {

namespace {

constexpr char LockPrefix[] = "LCK..";
constexpr char DevDir[] = "/dev/";
constexpr std::size_t DevDirLength = sizeof(DevDir) - 1;
// The new lock is written under a private name first and then linked into
// place, so a reader never sees a half-written PID.
constexpr char TempTemplate[] = "/LTMP.XXXXXX";
constexpr mode_t LockMode = 0644;
// "%10d\n" plus room to notice trailing junk.
constexpr std::size_t ContentMax = 32;
// Taking over a stale lock can race with another process doing the same;
// after a few rounds the other one has won.
constexpr int TakeOverAttempts = 3;

bool ProcessAlive(pid_t pid)
{
    // EPERM: the process exists but belongs to someone else.
    return kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

LockFile::LockFile(const std::string& lockDir, const std::string& realDevice)
    : dir_(lockDir), path_(lockDir + "/" + LockName(realDevice))
{
}

LockFile::~LockFile()
{
    Release();
}

std::string LockFile::LockName(const std::string& realDevice)
{
    std::string name;
    if (realDevice.compare(0, DevDirLength, DevDir) == 0) {
        name = realDevice.substr(DevDirLength);
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
    } else {
        const auto slash = realDevice.find_last_of('/');
        name = slash == std::string::npos ? realDevice : realDevice.substr(slash + 1);
    }
    return LockPrefix + name;
}

pid_t LockFile::RecordedPid() const
{
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    std::array<char, ContentMax + 1> text{};
    const ssize_t n = read(fd, text.data(), ContentMax);
    close(fd);
    if (n <= 0)
        return 0;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(text.data(), &end, 10);
    if (errno != 0 || end == text.data() || pid <= 0 || pid != static_cast<pid_t>(pid))
        return 0;
    while (*end == ' ' || *end == '\n')
        ++end;
    return *end == '\0' ? static_cast<pid_t>(pid) : 0;
}

pid_t LockFile::Holder() const
{
    const pid_t pid = RecordedPid();
    return pid != 0 && ProcessAlive(pid) ? pid : 0;
}

bool LockFile::LinkNewLock()
{
    std::string temp = dir_ + TempTemplate;
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    std::array<char, ContentMax> text{};
    const int length = std::snprintf(text.data(), text.size(), "%10d\n", static_cast<int>(getpid()));
    const bool written = fchmod(fd, LockMode) == 0 && write(fd, text.data(), length) == length;
    close(fd);
    const bool linked = written && link(temp.c_str(), path_.c_str()) == 0;
    const int linkError = errno;
    unlink(temp.c_str());
    errno = linked ? 0 : linkError;
    return linked;
}

LockFile::Result LockFile::Acquire()
{
    if (taken_)
        return Result::Taken;
    for (int attempt = 0; attempt < TakeOverAttempts; ++attempt) {
        if (LinkNewLock()) {
            taken_ = true;
            return Result::Taken;
        }
        if (errno != EEXIST)
            return Result::Unavailable;
        if (Holder() != 0)
            return Result::Held;
        // A stale lock of another user in a sticky directory cannot be
        // removed; the device itself is free, so go on without a lock file.
        if (unlink(path_.c_str()) != 0 && errno != ENOENT)
            return Result::Unavailable;
    }
    return Result::Held;
}

void LockFile::Release()
{
    if (!taken_)
        return;
    taken_ = false;
    // Someone who took the file over as stale while we were not looking owns
    // it now; leave theirs alone.
    if (RecordedPid() == getpid())
        unlink(path_.c_str());
}

}  // namespace comapi32
