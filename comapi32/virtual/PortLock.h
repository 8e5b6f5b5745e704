#pragma once

#include <string>

namespace comvirt {

// A port held across processes: an exclusive, non-blocking flock on a lock
// file, kept while the port is open. A lock taken through one open file
// blocks every other open of the same file, in this process or another.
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

    // Takes the lock, creating the file if needed.
    Outcome TryTake();
    void Release();
    bool Taken() const { return fd_ >= 0; }

    // What TryTake would answer now, without keeping the lock; Taken when
    // this object already holds it.
    Outcome Probe() const;

    const std::string& Path() const { return path_; }

private:
    // Sets fd to an open descriptor holding the lock, or to -1.
    static Outcome Lock(const std::string& path, int& fd);

    std::string path_;
    int fd_ = -1;
};

}  // namespace comvirt
