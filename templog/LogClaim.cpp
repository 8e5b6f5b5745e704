#include "LogClaim.h"

#include "FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cerrno>

namespace {

// File systems whose flock is a byte-range lock underneath (the whole file's),
// which a claim would meet: every append and every reader would wait for it.
constexpr std::array<uint32_t, 3> RangeLockedFlock = {
    0x6969,      // NFS
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
};

// A claim that another logger is letting go of as it is looked at: asked
// again, a few times, before the log is taken as held.
constexpr int Attempts = 3;

struct flock ClaimRange(int64_t details)
{
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = LogClaim::ClaimOffset;
    range.l_len = details + 1;
    return range;
}

int64_t Pack(LogClaim::Program program, int port, int64_t processId)
{
    const int64_t slot = port >= 0 && port < LogClaim::PortSlots ? port : 0;
    return (processId * LogClaim::PortSlots + slot) * LogClaim::ProgramSlots + static_cast<int64_t>(program);
}

LogClaim::Holder Unpack(int64_t details)
{
    LogClaim::Holder holder;
    const int64_t program = details % LogClaim::ProgramSlots;
    holder.program = program < static_cast<int64_t>(LogClaim::ProgramNames.size())
                         ? static_cast<LogClaim::Program>(program)
                         : LogClaim::Program::Tervalo;
    details /= LogClaim::ProgramSlots;
    holder.port = static_cast<int>(details % LogClaim::PortSlots);
    holder.processId = details / LogClaim::PortSlots;
    return holder;
}

bool RangeLocksMeetFlock(int fd)
{
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return false;
    for (const auto type : RangeLockedFlock) {
        if (static_cast<uint32_t>(info.f_type) == type)
            return true;
    }
    return false;
}

}  // namespace

LogClaim::Outcome LogClaim::Take(const std::string& path, Program program, int port)
{
    Release();
    // Write access, as a write lock needs; O_NONBLOCK keeps a FIFO in the
    // log's place from hanging the logger.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || RangeLocksMeetFlock(file.get()))
        return {};

    struct flock mine = ClaimRange(Pack(program, port, ::getpid()));
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (::fcntl(file.get(), F_OFD_SETLK, &mine) == 0) {
            fd_ = ::dup(file.get());  // the same open file description, and so the same lock
            if (fd_ < 0)
                return {};
            return {Status::Claimed, {}};
        }
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return {};  // no such locks here: logging goes on unclaimed
        // Any claim covers the range's first byte.
        struct flock theirs = ClaimRange(0);
        if (::fcntl(file.get(), F_OFD_GETLK, &theirs) == 0 && theirs.l_type != F_UNLCK)
            return {Status::HeldElsewhere, Unpack(theirs.l_len - 1)};
    }
    return {};
}

void LogClaim::Release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool LogClaim::Covers(const std::string& path) const
{
    struct stat claimed {};
    struct stat named {};
    return fd_ >= 0 && ::fstat(fd_, &claimed) == 0 && ::stat(path.c_str(), &named) == 0
           && claimed.st_dev == named.st_dev && claimed.st_ino == named.st_ino;
}

std::string LogClaim::HeldElsewhereMessage(std::string_view logPath, const Holder& holder)
{
    std::string text(HeldElsewhereText);
    const auto put = [&text](std::string_view mark, std::string_view value) {
        text.replace(text.find(mark), mark.size(), value);
    };
    // The path last: one holding "%2" stays as it is.
    put("%4", std::to_string(holder.processId));
    put("%3", "COM" + std::to_string(holder.port));
    put("%2", ProgramNames[static_cast<size_t>(holder.program)]);
    put("%1", logPath);
    return text;
}
