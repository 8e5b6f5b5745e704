#pragma once

#include <string>
#include <sys/types.h>

namespace comapi32 {

// The conventional lock file of a serial device: "LCK..<name>" in a shared
// directory, holding the owner's PID as ten right-aligned ASCII digits and a
// newline. Terminal programs and other copies of the program look for it
// before they open a device. A lock whose process is gone, or whose content
// cannot be read as a PID, is stale and may be taken over.
class LockFile {
public:
    enum class Result {
        Taken,       // the lock is ours
        Held,        // a live process holds it
        Unavailable  // the lock directory cannot be written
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

    const std::string& Path() const { return path_; }

    // PID of the live process holding the lock, or 0 when the lock is free
    // or stale.
    pid_t Holder() const;

    Result Acquire();
    // Removes the file if it still names this process.
    void Release();

private:
    pid_t RecordedPid() const;
    bool LinkNewLock();

    std::string dir_;
    std::string path_;
    bool taken_ = false;
};

}  // namespace comapi32
