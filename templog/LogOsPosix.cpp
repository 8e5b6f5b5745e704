// The log's files on a POSIX system (Linux): descriptors, flock for the
// append lock, an open file description lock for the claim.
#include "LogOs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace templog::os {

namespace {

// The read, write and execute bits with set-user-ID, set-group-ID and sticky; masks the file type
// out of st_mode.
constexpr mode_t PermissionBits = 07777;

// File systems whose flock is a byte-range lock underneath (the whole file's),
// which a claim would meet: every append and every reader would wait for it.
constexpr std::array<uint32_t, 3> RangeLockedFlock = {
    0x6969,      // NFS
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
};

struct flock ClaimRange(int64_t offset, int64_t length)
{
    // Zeroed so that l_pid is 0, which open file description locks require; otherwise fcntl fails
    // with EINVAL.
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = offset;
    range.l_len = length;
    return range;
}

void Fill(const struct stat& from, FileStatus& status)
{
    status.regular = S_ISREG(from.st_mode);
    status.size = static_cast<uint64_t>(from.st_size);
    status.device = static_cast<uint64_t>(from.st_dev);
    status.inode = static_cast<uint64_t>(from.st_ino);
    status.changeSeconds = from.st_ctim.tv_sec;
    status.changeNanoseconds = from.st_ctim.tv_nsec;
    status.modifySeconds = from.st_mtim.tv_sec;
    status.modifyNanoseconds = from.st_mtim.tv_nsec;
}

}  // namespace

int Open(std::string_view name, const OpenMode& mode, int& error)
{
    // open needs a terminated string, which a string_view does not promise.
    const std::string path(name);
    // O_NONBLOCK keeps a FIFO in the file's place from hanging the caller.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    flags |= mode.access == Access::Read ? O_RDONLY : mode.access == Access::Write ? O_WRONLY : O_RDWR;
    if (mode.create || mode.createNew) {
        flags |= O_CREAT;
    }
    if (mode.createNew) {
        flags |= O_EXCL;
    }
    // Only the last part of the path is refused as a link (ELOOP); links among the folders before
    // it are still followed.
    if (mode.noFollow) {
        flags |= O_NOFOLLOW;
    }
    // On Linux pwrite on such a descriptor appends whatever offset it is given, so WriteAt's
    // offset has no effect then.
    if (mode.append) {
        flags |= O_APPEND;
    }
    const int file = ::open(path.c_str(), flags, static_cast<mode_t>(mode.permissions));
    error = file < 0 ? errno : 0;
    return file;
}

int Close(int file)
{
    // Not repeated after EINTR: Linux has already let the descriptor go, and its number may belong
    // to a file another thread just opened.
    return ::close(file) == 0 ? 0 : errno;
}

int Status(int file, FileStatus& status)
{
    struct stat info {};
    if (::fstat(file, &info) != 0) {
        return errno;
    }
    Fill(info, status);
    return 0;
}

// Follows a symbolic link to the file behind it. On an error, status is left as it was.
int StatusOf(std::string_view name, FileStatus& status)
{
    struct stat info {};
    if (::stat(std::string(name).c_str(), &info) != 0) {
        return errno;
    }
    Fill(info, status);
    return 0;
}

// The lock belongs to the open file description, so two separate opens of one file exclude each
// other even within a process. Calling this on a descriptor that already holds the lock changes
// its mode.
int TryLock(int file, LockMode mode)
{
    const int operation = (mode == LockMode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    while (::flock(file, operation) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

void Unlock(int file)
{
    ::flock(file, LOCK_UN);
}

ClaimResult TryClaim(int file, int64_t offset, int64_t length)
{
    struct flock mine = ClaimRange(offset, length);
    // Unlike a process-wide F_SETLK lock, this one is not lost when the process closes some other
    // descriptor of the same file.
    if (::fcntl(file, F_OFD_SETLK, &mine) == 0) {
        return ClaimResult::Taken;
    }
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
        return ClaimResult::Unsupported;  // no such locks here
    }
    return ClaimResult::HeldElsewhere;
}

int64_t ClaimedLength(int file, int64_t offset)
{
    // Any claim covers the range's first byte.
    struct flock theirs = ClaimRange(offset, 1);
    // The call overwrites theirs with the lock in the way, or sets only its type to F_UNLCK when
    // there is none. A claim held through this same descriptor is not in the way, so it gives 0.
    if (::fcntl(file, F_OFD_GETLK, &theirs) != 0 || theirs.l_type == F_UNLCK) {
        return 0;
    }
    // The holder's whole length, not the single byte asked about: a claim of 70000 bytes gives
    // 70000.
    return theirs.l_len;
}

bool ClaimMeetsLock(int file)
{
    struct statfs info {};
    if (::fstatfs(file, &info) != 0) {
        return false;
    }
    for (const auto type : RangeLockedFlock) {
        // f_type is a signed type on some systems, where 0xFF534D42 could turn negative; both
        // sides are compared as the same 32 bits.
        if (static_cast<uint32_t>(info.f_type) == type) {
            return true;
        }
    }
    return false;
}

// May return fewer bytes than asked for, so a caller that needs them all goes on from offset plus
// the result. The descriptor's own position is neither used nor moved, and error is written only
// on failure.
int64_t ReadAt(int file, char* data, size_t size, uint64_t offset, int& error)
{
    for (;;) {
        const ssize_t got = ::pread(file, data, size, static_cast<off_t>(offset));
        if (got >= 0) {
            return got;
        }
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

int64_t WriteAt(int file, const char* data, size_t size, uint64_t offset, int& error)
{
    for (;;) {
        const ssize_t written = ::pwrite(file, data, size, static_cast<off_t>(offset));
        // A short write counts as success here; the caller has to write the rest.
        if (written >= 0) {
            return written;
        }
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

int Truncate(int file, uint64_t length)
{
    return ::ftruncate(file, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

// Also writes what is needed to read the data back, such as a new length, but not the timestamps
// alone.
int SyncData(int file)
{
    return ::fdatasync(file) == 0 ? 0 : errno;
}

// Starts the writing without waiting for it and leaves out the file's metadata, so it does not
// replace SyncData.
void StartWriteback(int file, uint64_t offset, uint64_t length)
{
    ::sync_file_range(file, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

int Reserve(int file, uint64_t offset, uint64_t length)
{
    // Keeping the size matters to readers, who take the file's length as the end of the log: a
    // longer file would show them zeros.
    return ::fallocate(file, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0 ? 0
                                                                                                               : errno;
}

void AdviseSequential(int file, uint64_t offset, uint64_t length)
{
    ::posix_fadvise(file, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_SEQUENTIAL);
}

int CopyPermissions(std::string_view from, int file)
{
    struct stat old {};
    if (::stat(std::string(from).c_str(), &old) != 0) {
        return 0;  // nothing to take them from
    }
    // fchmod ignores the umask, so the new file gets exactly the old one's bits.
    return ::fchmod(file, old.st_mode & PermissionBits) == 0 ? 0 : errno;
}

int Replace(std::string_view from, std::string_view to)
{
    // A reader finds either the old file or the new one under the name, never a gap. Both names
    // must be on one file system, or it fails with EXDEV.
    return ::rename(std::string(from).c_str(), std::string(to).c_str()) == 0 ? 0 : errno;
}

int Remove(std::string_view name)
{
    return ::unlink(std::string(name).c_str()) == 0 ? 0 : errno;
}

void ForEachName(std::string_view folder, const std::function<void(std::string_view)>& visit)
{
    DIR* directory = ::opendir(std::string(folder).c_str());
    if (directory == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            // The view points into the entry, which the next readdir may overwrite: visit must
            // copy a name it keeps. Names come in no particular order.
            visit(name);
        }
    }
    ::closedir(directory);
}

bool DiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

uint32_t ProcessId()
{
    return static_cast<uint32_t>(::getpid());
}

bool ProcessGone(uint32_t process)
{
    // Signal 0 only checks and sends nothing. EPERM means the process exists but belongs to
    // another user, so just ESRCH counts as gone.
    return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

// The folder itself is locked: the report and the state are replaced by
// renaming, so no file in it lasts.
struct FolderTurn {
    int folder = -1;
};

void FolderTurnEnd::operator()(FolderTurn* turn) const
{
    ::close(turn->folder);
    // The close before this lets go of the flock, as the descriptor is the turn's only one.
    delete turn;
}

FolderTurnHandle TakeFolderTurn()
{
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return nullptr;
    }
    // Without LOCK_NB this waits for the holder; a signal that interrupts the wait only makes it
    // ask again.
    while (::flock(folder, LOCK_EX) != 0 && errno == EINTR) {
    }
    return FolderTurnHandle(new FolderTurn{folder});
}

}  // namespace templog::os
