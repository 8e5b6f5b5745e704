#pragma once

#include "PortHost.h"
#include "PortLock.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace comvirt {

// Shares the emulated ports between processes through one directory:
// "COMn.lock" is flocked while a process has port n open and names it, "COMn.chip" keeps
// the chip's memory between runs (see ChipMemoryFile) and "ports.conf" says
// what stands behind each port (see PortsConfig).
//
// When the directory cannot be created or written, or is not safely ours
// (another owner, or writable by others), ports are still held inside the
// process and chips keep their memory for its lifetime: the emulation
// degrades rather than making every port look busy or trusting files that
// someone else could have planted, and says so once on standard error. A
// symbolic link that root or this user made to a directory of ours is used
// (the service manager's state directory under DynamicUser=).
class DirectoryPortHost final : public PortHost {
public:
    // Creates the directory (and missing parents) with mode 0700.
    explicit DirectoryPortHost(std::string directory);

    // COMAPI32_VIRTUAL_DIR if set, else "$XDG_RUNTIME_DIR/comapi32-virtual",
    // else "/tmp/comapi32-virtual-<uid>".
    static std::string DefaultDirectory();

    const std::string& Directory() const { return directory_; }
    // "<directory>/<name>".
    std::string PathOf(std::string_view name) const;
    // "<directory>/COMn<suffix>".
    std::string PortPath(int port, std::string_view suffix) const;

    // False when the directory is not used (see above).
    bool Usable() const { return usable_; }
    // Why not, as said on standard error ("is not a directory"); empty when used.
    const std::string& UnusableReason() const { return unusableReason_; }

    Holding OtherHolder(int port) override;
    bool Hold(int port) override;
    void Release(int port) override;
    void LoadMemory(int port, ChipMemory& memory) override;
    void MemoryWritten(int port, const ChipMemory& memory) override;

private:
    PortLock& LockOf(int port);

    std::string directory_;
    bool usable_ = false;
    std::string unusableReason_;
    std::array<std::unique_ptr<PortLock>, 4> locks_;
};

}  // namespace comvirt
