#include "LogTail.h"

#include "LogOs.h"

#include <utility>
#include <variant>

namespace {

struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
};

std::optional<Identity> IdentityOf(const std::string& path)
{
    templog::os::FileStatus status;
    if (templog::os::StatusOf(path, status) != 0) {
        return std::nullopt;
    }
    return Identity{status.device, status.inode, status.size};
}

}  // namespace

LogTail::LogTail(std::string path) : path_(std::move(path)) {}

void LogTail::GoOnFrom(uint64_t offset, uint64_t device, uint64_t inode)
{
    started_ = true;
    offset_ = offset;
    device_ = device;
    inode_ = inode;
    error_.reset();
}

LogTail::Outcome LogTail::ReadNew(const LogConsumer& consume, const std::function<void(uint64_t size)>& restarting)
{
    const std::optional<Identity> identity = IdentityOf(path_);
    // After a failed first try nothing was handed over: whatever is there now
    // is read as a new log, even if it got the inode of what was there before.
    const bool replaced = !started_ || !identity || identity->device != device_ || identity->inode != inode_
                          || identity->size < offset_ || (offset_ == 0 && error_);
    if (replaced) {
        if (!identity && started_ && offset_ == 0) {
            return {false, error_};  // still missing, or missing while empty: nothing to take back
        }
        started_ = true;
        offset_ = 0;
        device_ = identity ? identity->device : 0;
        inode_ = identity ? identity->inode : 0;
        if (restarting) {
            restarting(identity ? identity->size : 0);
        }
        error_ = ReadFromOffset(consume);
        return {true, error_};
    }
    if (identity->size == offset_ && !error_) {
        return {};
    }
    error_ = ReadFromOffset(consume);
    return {false, error_};
}

std::optional<LogError> LogTail::ReadFromOffset(const LogConsumer& consume)
{
    // The offset moves by what was taken, even when the read fails part-way.
    uint64_t taken = 0;
    auto read = ReadLogFileFrom(path_, offset_, [&consume, &taken](std::string_view piece) {
        taken += piece.size();
        return consume(piece);
    });
    offset_ += taken;
    if (auto* error = std::get_if<LogError>(&read)) {
        return std::move(*error);
    }
    return std::nullopt;
}
