#include "ReportTail.h"

#include "ContentHash.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::string_view LineEnd = "\r\n";

bool ReadAll(int file, uint64_t offset, char* out, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::pread(file, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        out += got;
        size -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

bool WriteAll(int file, uint64_t offset, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        offset += static_cast<uint64_t>(written);
    }
    return true;
}

// The length of the whole lines that a and b begin with alike.
size_t SameLines(std::string_view a, std::string_view b)
{
    const auto [endA, endB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const size_t same = static_cast<size_t>(endA - a.begin());
    const size_t lineEnd = a.substr(0, same).rfind(LineEnd);
    return lineEnd == std::string_view::npos ? 0 : lineEnd + LineEnd.size();
}

}  // namespace

ReportTail::ReportTail(std::string_view fileName) : name_(fileName) {}

bool ReportTail::Open(const ReportState& state)
{
    if (state.reportCheckFrom > state.reportResume || state.reportResume > state.reportLength) {
        return false;
    }
    file_.Reset(::open(name_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
    if (!file_.IsOpen() || ::fstat(file_.get(), &status_) != 0 || !S_ISREG(status_.st_mode)) {
        return false;
    }
    if (static_cast<uint64_t>(status_.st_dev) != state.reportDevice
        || static_cast<uint64_t>(status_.st_ino) != state.reportInode
        || static_cast<uint64_t>(status_.st_size) != state.reportLength
        || status_.st_ctim.tv_sec != state.reportChangeSeconds
        || status_.st_ctim.tv_nsec != state.reportChangeNanoseconds
        || status_.st_mtim.tv_sec != state.reportModifySeconds
        || status_.st_mtim.tv_nsec != state.reportModifyNanoseconds) {
        return false;
    }
    checkFrom_ = state.reportCheckFrom;
    resume_ = state.reportResume;
    checked_.resize(static_cast<size_t>(state.reportLength - checkFrom_));
    return ReadAll(file_.get(), checkFrom_, checked_.data(), checked_.size())
           && ContentHash(checked_) == state.reportTailHash;
}

std::optional<ReportError> ReportTail::Replace(std::string_view lines, const std::function<void(RunStep)>& step)
{
    const uint64_t length = checkFrom_ + checked_.size();
    const std::string oldLines = checked_.substr(static_cast<size_t>(resume_ - checkFrom_));
    // Lines that come out the same stay where they are.
    const size_t same = SameLines(oldLines, lines);
    const uint64_t cut = resume_ + same;
    const std::string_view added = lines.substr(same);
    // Room first: a full disk stops the run before the report is touched. (A
    // file system or a system call filter that reserves no room leaves it to
    // the write, which puts the old lines back when it fails.)
    if (!added.empty()
        && ::fallocate(file_.get(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(cut), static_cast<off_t>(added.size())) != 0
        && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        return Failed(errno);
    }
    if (cut < length) {
        if (::ftruncate(file_.get(), static_cast<off_t>(cut)) != 0) {
            return Failed(errno);
        }
        if (step) {
            step(RunStep::TailCut);
        }
    }
    if (!WriteAll(file_.get(), cut, added)) {
        const int error = errno;
        PutBack(cut, std::string_view(oldLines).substr(same));
        return Failed(error);
    }
    if (step) {
        step(RunStep::TailAppended);
    }
    if (::fdatasync(file_.get()) != 0) {
        const int error = errno;
        PutBack(cut, std::string_view(oldLines).substr(same));
        return Failed(error);
    }
    if (step) {
        step(RunStep::TailSynced);
    }
    if (::fstat(file_.get(), &status_) != 0) {
        return Failed(errno);
    }
    checked_.resize(static_cast<size_t>(resume_ - checkFrom_));
    checked_ += lines;
    return std::nullopt;
}

void ReportTail::PutBack(uint64_t cut, std::string_view oldLines)
{
    // As far as the disk lets it: the report no longer matches the state
    // anyway, so the next run replaces it whole if this fails too.
    if (::ftruncate(file_.get(), static_cast<off_t>(cut)) == 0 && WriteAll(file_.get(), cut, oldLines)) {
        ::fdatasync(file_.get());
    }
}

std::optional<ReportError> ReportTail::Failed(int errorNumber)
{
    return ReportError::ReportUnwritable(name_, errorNumber);
}
