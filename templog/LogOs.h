#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The operating system's side of the log's files and the report's. Each
// system has one file that defines these (LogOsPosix.cpp, LogOsWindows.cpp);
// the rest of the library and the report never make a system call
// themselves. Files are int descriptors; names are UTF-8; errors are errno
// values (0 for none), which a system without them maps its own errors to.
namespace templog::os {

enum class Access { Read, Write, ReadWrite };

struct OpenMode {
    Access access = Access::Read;
    bool create = false;     // made when missing
    bool createNew = false;  // made, and EEXIST when something is there already
    bool noFollow = false;   // a symbolic link in the name's place is refused
    // Every write goes to the end, whatever its offset, where the system can
    // do so (POSIX); elsewhere the offset given, the end noted under the
    // append lock, is where it goes.
    bool append = false;
    // A new file's permissions before the umask, where files have them.
    unsigned permissions = 0666;
};

// A descriptor, or -1 with error set. Never waits: a FIFO in the file's place
// opens (or fails) at once. A folder opened for reading either opens (and is
// not regular) or fails with EISDIR.
int Open(std::string_view name, const OpenMode& mode, int& error);
// 0, or the error of the close itself, which can be a late write error.
int Close(int file);

// What the code above looks at of a file.
struct FileStatus {
    bool regular = false;
    uint64_t size = 0;
    // The file itself, to tell it from another that takes its name later.
    uint64_t device = 0;
    uint64_t inode = 0;
    // Last change of the file's data or attributes, and of its data.
    int64_t changeSeconds = 0;
    int64_t changeNanoseconds = 0;
    int64_t modifySeconds = 0;
    int64_t modifyNanoseconds = 0;
};
int Status(int file, FileStatus& status);
// The file a name leads to now.
int StatusOf(std::string_view name, FileStatus& status);

// The file's lock for one append (Exclusive) or for noting its length
// (Shared). It never meets the one-writer claim below, and readers that do
// not take it still read every byte. 0 when held, EWOULDBLOCK when another
// holds it, another error when the file has no such lock.
enum class LockMode { Shared, Exclusive };
int TryLock(int file, LockMode mode);
void Unlock(int file);

// The one-writer claim: an exclusive lock of the range [offset, offset +
// length) far past any data, held until the descriptor is closed, which tells
// others the holder's details through its length.
enum class ClaimResult { Taken, HeldElsewhere, Unsupported };
ClaimResult TryClaim(int file, int64_t offset, int64_t length);
// The length of the claim another holds from offset on, or 0 when none is held
// (or it cannot be told).
int64_t ClaimedLength(int file, int64_t offset);
// Whether the file's lock is itself a range lock where the file is (network
// file systems): a claim would then keep every append waiting.
bool ClaimMeetsLock(int file);

// One read or write at offset; the bytes moved (0 at the end of the file), or
// -1 with error set. An interrupted call is made again.
int64_t ReadAt(int file, char* data, size_t size, uint64_t offset, int& error);
int64_t WriteAt(int file, const char* data, size_t size, uint64_t offset, int& error);
int Truncate(int file, uint64_t length);
// The data on the disk before it returns.
int SyncData(int file);
// The disk starts on these bytes now; whether it managed shows at SyncData.
void StartWriteback(int file, uint64_t offset, uint64_t length);
// Room for the range without changing the length; ENOSPC (or EDQUOT, EFBIG)
// when the disk has none, another error when room cannot be reserved here.
int Reserve(int file, uint64_t offset, uint64_t length);
// The range is read once, from its start to its end.
void AdviseSequential(int file, uint64_t offset, uint64_t length);
// A new file takes the permissions of the one it is to replace, if any.
int CopyPermissions(std::string_view from, int file);

// Puts from in to's place, whatever was there, in one step.
int Replace(std::string_view from, std::string_view to);
int Remove(std::string_view name);
// The names in folder, "." and ".." left out; nothing when it cannot be read.
void ForEachName(std::string_view folder, const std::function<void(std::string_view)>& visit);

// The error says the disk (or the user's share of it) is full.
bool DiskFull(int error);

uint32_t ProcessId();
// The process has ended (a number nobody has, or one that is gone), as far as
// this process can tell.
bool ProcessGone(uint32_t process);

// Runs on the working directory take turns while this is held.
struct FolderTurn;
struct FolderTurnEnd {
    void operator()(FolderTurn* turn) const;
};
using FolderTurnHandle = std::unique_ptr<FolderTurn, FolderTurnEnd>;
// Waits for the turn; null when no turn can be had (then the run goes on
// without).
FolderTurnHandle TakeFolderTurn();

}  // namespace templog::os
