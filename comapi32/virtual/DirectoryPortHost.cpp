#include "DirectoryPortHost.h"

#include "ChipMemoryFile.h"
#include "VirtualComPort.h"
#include "VirtualFiles.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace comvirt {

namespace {

constexpr const char* DirectoryVariable = "COMAPI32_VIRTUAL_DIR";
constexpr const char* RuntimeDirVariable = "XDG_RUNTIME_DIR";
constexpr std::string_view RuntimeSubdirectory = "/comapi32-virtual";
constexpr std::string_view LockSuffix = ".lock";
constexpr std::string_view ChipSuffix = ".chip";

static_assert(VirtualComPort::PortCount == 4);

std::string NonEmptyVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

DirectoryPortHost::DirectoryPortHost(std::string directory) : directory_(std::move(directory))
{
    const int createError = os::MakeDirectories(directory_);
    unusableReason_ = os::WhyNotPrivate(directory_, createError);
    usable_ = unusableReason_.empty();
    // Said once, where the program's errors go: a service whose ports and
    // chips quietly lived in memory would lose them at every restart.
    if (!usable_)
        std::fprintf(stderr,
                     "comapi32 (virtual): the state directory %s %s; ports are held within this process only and "
                     "the chips forget their memory when it ends\n",
                     directory_.c_str(), unusableReason_.c_str());
    for (int port = 1; port <= VirtualComPort::PortCount; ++port)
        locks_[static_cast<size_t>(port - 1)] = std::make_unique<PortLock>(PortPath(port, LockSuffix));
}

std::string DirectoryPortHost::DefaultDirectory()
{
    if (std::string dir = NonEmptyVariable(DirectoryVariable); !dir.empty())
        return dir;
    if (const std::string runtime = NonEmptyVariable(RuntimeDirVariable); !runtime.empty())
        return runtime + std::string(RuntimeSubdirectory);
    return os::FallbackDirectory();
}

std::string DirectoryPortHost::PathOf(std::string_view name) const
{
    return directory_ + "/" + std::string(name);
}

std::string DirectoryPortHost::PortPath(int port, std::string_view suffix) const
{
    if (port < 1 || port > VirtualComPort::PortCount)
        throw std::out_of_range("port number out of range");
    return PathOf(os::PortFileStem(port) + std::string(suffix));
}

PortLock& DirectoryPortHost::LockOf(int port)
{
    if (port < 1 || port > VirtualComPort::PortCount)
        throw std::out_of_range("port number out of range");
    return *locks_[static_cast<size_t>(port - 1)];
}

PortHost::Holding DirectoryPortHost::OtherHolder(int port)
{
    PortLock& lock = LockOf(port);
    if (!usable_)
        return {};
    int32_t pid = 0;
    if (lock.Probe(&pid) != PortLock::Outcome::Busy)
        return {};
    return {true, pid};
}

bool DirectoryPortHost::Hold(int port)
{
    PortLock& lock = LockOf(port);
    return !usable_ || lock.TryTake() != PortLock::Outcome::Busy;
}

void DirectoryPortHost::Release(int port)
{
    LockOf(port).Release();
}

void DirectoryPortHost::LoadMemory(int port, ChipMemory& memory)
{
    // Without a readable file the chip keeps what it has: factory memory for
    // a chip never programmed, or this process's writes when the directory
    // cannot be written.
    const ChipMemoryFile file(PortPath(port, ChipSuffix));
    if (!usable_)
        return;
    if (const auto stored = file.Load())
        memory = *stored;
}

void DirectoryPortHost::MemoryWritten(int port, const ChipMemory& memory)
{
    // A failed save only costs persistence; the chip in this process keeps
    // what was written.
    const ChipMemoryFile file(PortPath(port, ChipSuffix));
    if (usable_)
        (void)file.Save(memory);
}

}  // namespace comvirt
