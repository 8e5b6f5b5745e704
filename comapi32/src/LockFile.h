#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <string_view>

namespace comapi32 {

// The conventional lock file of a serial device: "LCK..<name>" in a shared
// directory, holding the owner's PID. Terminal programs and other copies of
// the program look for it before they open a device. Ours holds the PID as
// ten right-aligned ASCII digits and a newline; other programs' files are
// read in every form in use (see ParsePid). A lock is stale, and may be
// taken over, when its process is gone, or when its content names no
// process and it is empty or older than the last boot; any other file is
// held, so that a live owner's file is never deleted.
class LockFile {
public:
    enum class Result {
        Taken,       // the lock is ours
        Held,        // someone holds it
        Unavailable  // the lock directory cannot be written
    };

    // Who holds a lock: pid 0 when it is held by a process that cannot be
    // named (a file we cannot read or parse).
    struct Holding {
        bool held = false;
        pid_t pid = 0;
    };

    // realDevice must have its symlinks resolved, so that every name of one
    // device leads to the same lock.
    LockFile(const std::string& lockDir, const std::string& realDevice);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // "LCK..ttyS0" for /dev/ttyS0; a device in a subdirectory of /dev keeps
    // that path with '_' for '/': "LCK..pts_3" for /dev/pts/3.
    static std::string LockName(const std::string& realDevice);

    // The PID in a lock file's content: leading decimal digits after any
    // blanks, with anything after them (programs add their name or user), or
    // the older form of exactly four bytes holding the PID as a binary
    // integer. Nothing when the content names no process (> 0).
    static std::optional<pid_t> ParsePid(std::string_view content);

    const std::string& Path() const { return path_; }

    // Whether the lock is held now, by another process or this one.
    Holding Holder() const;

    Result Acquire();
    // Removes the file if it still names this process.
    void Release();

private:
    // The PID recorded in the file, if it names one.
    std::optional<pid_t> RecordedPid() const;

    bool LinkNewLock();

    std::string dir_;
    std::string path_;
    bool taken_ = false;
};

}  // namespace comapi32
