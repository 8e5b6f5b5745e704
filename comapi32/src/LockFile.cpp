#include "LockFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace comapi32 {

namespace {

constexpr char LockPrefix[] = "LCK..";
constexpr char DevDir[] = "/dev/";
constexpr std::size_t DevDirLength = sizeof(DevDir) - 1;
// The new lock is written under a private name first and then linked into
// place, so a reader never sees a half-written PID.
constexpr char TempTemplate[] = "/LTMP.XXXXXX";
constexpr mode_t LockMode = 0644;
// "%10d\n" as we write it; other programs add a name or a user after the
// PID, of which only the start matters.
constexpr std::size_t ContentMax = 64;
// The older form: the PID as a binary int, and nothing else.
constexpr std::size_t BinaryPidSize = sizeof(int32_t);
constexpr char PidBlanks[] = " \t";
constexpr int DecimalBase = 10;
// Taking over a stale lock can race with another process doing the same;
// after a few rounds the other one has won.
constexpr int TakeOverAttempts = 3;
// "btime <seconds since the epoch>" in the kernel's statistics.
constexpr char KernelStats[] = "/proc/stat";
constexpr char BootTimeKey[] = "btime";

bool ProcessAlive(pid_t pid)
{
    // EPERM: the process exists but belongs to someone else.
    return kill(pid, 0) == 0 || errno == EPERM;
}

// When the machine was last started, if the kernel says.
std::optional<time_t> BootTime()
{
    std::ifstream stats(KernelStats);
    std::string line;
    while (std::getline(stats, line)) {
        std::istringstream fields(line);
        std::string key;
        long long seconds = 0;
        if (fields >> key >> seconds && key == BootTimeKey)
            return static_cast<time_t>(seconds);
    }
    return std::nullopt;
}

// The start of a lock file's content; empty when it cannot be read. Opened
// without following links or waiting: whatever stands there, a FIFO
// included, must not hold us up.
std::string ReadContent(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0)
        return {};
    std::string content;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::array<char, ContentMax> text{};
        const ssize_t n = read(fd, text.data(), text.size());
        if (n > 0)
            content.assign(text.data(), static_cast<std::size_t>(n));
    }
    close(fd);
    return content;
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

std::optional<pid_t> LockFile::ParsePid(std::string_view content)
{
    // No text lock holds a NUL; a four-byte binary PID always does, since
    // PIDs stay far below 2^24.
    if (content.size() == BinaryPidSize && content.find('\0') != std::string_view::npos) {
        int32_t pid = 0;
        std::memcpy(&pid, content.data(), BinaryPidSize);
        return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
    }
    std::size_t i = content.find_first_not_of(PidBlanks);
    if (i == std::string_view::npos)
        return std::nullopt;
    long long pid = 0;
    const std::size_t firstDigit = i;
    for (; i < content.size() && content[i] >= '0' && content[i] <= '9'; ++i) {
        pid = pid * DecimalBase + (content[i] - '0');
        if (pid > INT_MAX)
            return std::nullopt;
    }
    if (i == firstDigit || pid == 0)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

std::optional<pid_t> LockFile::RecordedPid() const
{
    return ParsePid(ReadContent(path_));
}

LockFile::Holding LockFile::Holder() const
{
    struct stat info {};
    // A lock we cannot even look at is one we could not take either; the
    // descriptor lock still guards the device.
    if (lstat(path_.c_str(), &info) != 0)
        return {};
    if (const auto pid = RecordedPid())
        return ProcessAlive(*pid) ? Holding{true, *pid} : Holding{};
    // Names no process. Left over from a crash when empty (its writer never
    // got to the PID) or older than the last boot; otherwise it may be a
    // form we do not know of a live owner, whose lock we must not break.
    if (S_ISREG(info.st_mode) && info.st_size == 0)
        return {};
    const auto boot = BootTime();
    if (boot && info.st_mtime < *boot)
        return {};
    return {true, 0};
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
        if (Holder().held)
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
