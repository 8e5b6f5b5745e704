#include "ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace {

// Created like any new file of the user's, before the umask.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;
// Bytes handed to the disk at a time before Commit.
constexpr uint64_t kWritebackStep = 512 * 1024;

int CreateExclusive(const std::string& name)
{
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
}

}  // namespace

ReportFile::ReportFile(std::string_view fileName)
    : name_(fileName), temporaryName_(name_ + "." + std::to_string(::getpid()) + ".tmp")
{
}

ReportFile::~ReportFile()
{
    if (!committed_) {
        file_.Close();
        ::unlink(temporaryName_.c_str());
    }
}

std::optional<SummaryError> ReportFile::Create()
{
    int fd = CreateExclusive(temporaryName_);
    if (fd < 0 && errno == EEXIST) {
        // Left behind by a run of a process with our number that died: no one else writes it.
        ::unlink(temporaryName_.c_str());
        fd = CreateExclusive(temporaryName_);
    }
    if (fd < 0) {
        return Failed(errno);
    }
    file_.Reset(fd);
    struct stat old {};
    if (::stat(name_.c_str(), &old) == 0 && ::fchmod(file_.get(), old.st_mode & kPermissionBits) != 0) {
        return Failed(errno);
    }
    return std::nullopt;
}

std::optional<SummaryError> ReportFile::Append(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Failed(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        written_ += static_cast<uint64_t>(written);
    }
    if (written_ - startedToDisk_ >= kWritebackStep) {
        // The disk starts on these bytes now, while the run goes on, and Commit
        // waits only for the rest; a failure shows there.
        ::sync_file_range(file_.get(), static_cast<off_t>(startedToDisk_),
                          static_cast<off_t>(written_ - startedToDisk_), SYNC_FILE_RANGE_WRITE);
        startedToDisk_ = written_;
    }
    return std::nullopt;
}

std::optional<SummaryError> ReportFile::Commit()
{
    if (::fdatasync(file_.get()) != 0 || file_.Close() != 0 || ::rename(temporaryName_.c_str(), name_.c_str()) != 0) {
        return Failed(errno);
    }
    committed_ = true;
    return std::nullopt;
}

std::optional<SummaryError> ReportFile::Failed(int errorNumber)
{
    return SummaryError::ReportUnwritable(name_, errorNumber);
}
