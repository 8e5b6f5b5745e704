#include "LogClaim.h"

#include "FileDescriptor.h"
#include "LogOs.h"

namespace os = templog::os;

namespace {

// A claim that another logger is letting go of as it is looked at: asked
// again, a few times, before the log is taken as held.
constexpr int Attempts = 3;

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

}  // namespace

LogClaim::Outcome LogClaim::Take(const std::string& path, Program program, int port)
{
    Release();
    // Write access, as a write lock needs; a FIFO in the log's place does not
    // hang the logger.
    int error = 0;
    FileDescriptor file(os::Open(path, {.access = os::Access::Write}, error));
    os::FileStatus info;
    if (!file.IsOpen() || os::Status(file.get(), info) != 0 || !info.regular || os::ClaimMeetsLock(file.get()))
        return {};

    const int64_t mine = Pack(program, port, os::ProcessId()) + 1;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        switch (os::TryClaim(file.get(), ClaimOffset, mine)) {
        case os::ClaimResult::Taken:
            fd_ = file.Release();  // the lock lasts as long as this descriptor
            return {Status::Claimed, {}};
        case os::ClaimResult::Unsupported:
            return {};  // no such locks here: logging goes on unclaimed
        case os::ClaimResult::HeldElsewhere:
            break;
        }
        if (const int64_t theirs = os::ClaimedLength(file.get(), ClaimOffset); theirs > 0)
            return {Status::HeldElsewhere, Unpack(theirs - 1)};
    }
    return {};
}

void LogClaim::Release()
{
    if (fd_ >= 0)
        os::Close(fd_);
    fd_ = -1;
}

bool LogClaim::Covers(const std::string& path) const
{
    os::FileStatus claimed;
    os::FileStatus named;
    return fd_ >= 0 && os::Status(fd_, claimed) == 0 && os::StatusOf(path, named) == 0 && claimed.device == named.device
           && claimed.inode == named.inode;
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
