#pragma once

#include <cstdint>
#include <string>

namespace comvirt {

// A port held across processes: an exclusive, non-blocking lock on a lock
// file (flock on Linux, LockFileEx on Windows), kept while the port is open.
// A lock taken through one open file blocks every other open of the same
// file, in this process or another.
// The holder writes its PID into the file, so that others can name it; the
// lock alone decides who holds the port.
class PortLock {
public:
    explicit PortLock(std::string path);
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    enum class Outcome {
        Taken,       // held by this object until Release
        Busy,        // someone else holds it
        Unavailable  // the lock file cannot be opened or created
    };

    // Takes the lock, creating the file if needed. A lock file that is not
    // a regular file is Unavailable.
    Outcome TryTake();
    void Release();
    bool Taken() const { return fd_ >= 0; }

    // What TryTake would answer now, without keeping the lock; Taken when
    // this object already holds it. When Busy, *holderPid (if given) gets
    // the holder's PID, 0 when the file does not name a live process.
    Outcome Probe(int32_t* holderPid = nullptr) const;

    const std::string& Path() const { return path_; }

private:
    static int32_t ReadHolder(int fd);

    std::string path_;
    int fd_ = -1;
};

}  // namespace comvirt
