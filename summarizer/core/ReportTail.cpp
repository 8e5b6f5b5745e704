#include "ReportTail.h"

#include "ContentHash.h"

#include <algorithm>
#include <cerrno>

namespace os = templog::os;

namespace {

constexpr std::string_view LineEnd = "\r\n";

bool ReadAll(int file, uint64_t offset, char* out, size_t size)
{
    while (size > 0) {
        int error = 0;
        const int64_t got = os::ReadAt(file, out, size, offset, error);
        if (got <= 0) {
            return false;
        }
        out += got;
        size -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

bool WriteAll(int file, uint64_t offset, std::string_view bytes, int& error)
{
    while (!bytes.empty()) {
        const int64_t written = os::WriteAt(file, bytes.data(), bytes.size(), offset, error);
        if (written <= 0) {
            if (written == 0) {
                error = EIO;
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
    int error = 0;
    file_.Reset(os::Open(name_, {.access = os::Access::ReadWrite, .noFollow = true}, error));
    if (!file_.IsOpen() || os::Status(file_.get(), status_) != 0 || !status_.regular) {
        return false;
    }
    if (status_.device != state.reportDevice || status_.inode != state.reportInode || status_.size != state.reportLength
        || status_.changeSeconds != state.reportChangeSeconds
        || status_.changeNanoseconds != state.reportChangeNanoseconds
        || status_.modifySeconds != state.reportModifySeconds
        || status_.modifyNanoseconds != state.reportModifyNanoseconds) {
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
    if (!added.empty()) {
        const int error = os::Reserve(file_.get(), cut, added.size());
        if (os::DiskFull(error) || error == EFBIG) {
            return Failed(error);
        }
    }
    if (cut < length) {
        if (const int error = os::Truncate(file_.get(), cut); error != 0) {
            return Failed(error);
        }
        if (step) {
            step(RunStep::TailCut);
        }
    }
    if (int error = 0; !WriteAll(file_.get(), cut, added, error)) {
        PutBack(cut, std::string_view(oldLines).substr(same));
        return Failed(error);
    }
    if (step) {
        step(RunStep::TailAppended);
    }
    if (const int error = os::SyncData(file_.get()); error != 0) {
        PutBack(cut, std::string_view(oldLines).substr(same));
        return Failed(error);
    }
    if (step) {
        step(RunStep::TailSynced);
    }
    if (const int error = os::Status(file_.get(), status_); error != 0) {
        return Failed(error);
    }
    checked_.resize(static_cast<size_t>(resume_ - checkFrom_));
    checked_ += lines;
    return std::nullopt;
}

void ReportTail::PutBack(uint64_t cut, std::string_view oldLines)
{
    // As far as the disk lets it: the report no longer matches the state
    // anyway, so the next run replaces it whole if this fails too.
    int error = 0;
    if (os::Truncate(file_.get(), cut) == 0 && WriteAll(file_.get(), cut, oldLines, error)) {
        os::SyncData(file_.get());
    }
}

std::optional<ReportError> ReportTail::Failed(int errorNumber)
{
    return ReportError::ReportUnwritable(name_, errorNumber);
}
