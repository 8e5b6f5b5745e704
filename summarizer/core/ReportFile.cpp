#include "ReportFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

// Created like any new file of the user's, before the umask.
constexpr mode_t NewFileMode = 0666;
constexpr mode_t PermissionBits = 07777;
// Bytes handed to the disk at a time before Commit.
constexpr uint64_t WritebackStep = 512 * 1024;

constexpr std::string_view TemporarySuffix = ".tmp";

int CreateExclusive(const std::string& name)
{
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode);
}

std::string TemporaryName(const std::string& reportName, pid_t process)
{
    return reportName + "." + std::to_string(process) + std::string(TemporarySuffix);
}

// The process number in "<report>.<number>.tmp", or 0 when the name is not one of ours.
pid_t WriterOf(std::string_view entry, std::string_view reportBase)
{
    if (entry.size() <= reportBase.size() + 1 + TemporarySuffix.size() || !entry.starts_with(reportBase)
        || entry[reportBase.size()] != '.' || !entry.ends_with(TemporarySuffix)) {
        return 0;
    }
    const std::string_view digits =
        entry.substr(reportBase.size() + 1, entry.size() - reportBase.size() - 1 - TemporarySuffix.size());
    constexpr size_t MaxDigits = 9;  // any pid_t fits; more would overflow
    if (digits.size() > MaxDigits || digits.front() == '0') {
        return 0;
    }
    pid_t process = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return 0;
        }
        process = process * 10 + (digit - '0');
    }
    return process;
}

// A killed run cannot remove its temporary file. A file is left over when its
// writer is gone and no one holds its lock (a writer in another process
// namespace may look gone but still holds the lock).
bool LeftOver(const std::string& path, pid_t writer)
{
    if (writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) {
        return false;
    }
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    return file.get() >= 0 && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode)
           && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

ReportFile::ReportFile(std::string_view fileName) : name_(fileName), temporaryName_(TemporaryName(name_, ::getpid())) {}

ReportFile::~ReportFile()
{
    if (!committed_) {
        file_.Close();
        ::unlink(temporaryName_.c_str());
    }
}

std::optional<ReportError> ReportFile::Create()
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
    // Held until the file is renamed or removed: tells later runs it is not left over.
    ::flock(file_.get(), LOCK_EX | LOCK_NB);
    RemoveLeftovers();
    struct stat old {};
    if (::stat(name_.c_str(), &old) == 0 && ::fchmod(file_.get(), old.st_mode & PermissionBits) != 0) {
        return Failed(errno);
    }
    return std::nullopt;
}

std::optional<ReportError> ReportFile::Append(std::string_view bytes)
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
    if (written_ - startedToDisk_ >= WritebackStep) {
        // The disk starts on these bytes now, while the run goes on, and Commit
        // waits only for the rest; a failure shows there.
        ::sync_file_range(file_.get(), static_cast<off_t>(startedToDisk_),
                          static_cast<off_t>(written_ - startedToDisk_), SYNC_FILE_RANGE_WRITE);
        startedToDisk_ = written_;
    }
    return std::nullopt;
}

std::optional<ReportError> ReportFile::Commit()
{
    if (::fdatasync(file_.get()) != 0 || file_.Close() != 0 || ::rename(temporaryName_.c_str(), name_.c_str()) != 0) {
        return Failed(errno);
    }
    committed_ = true;
    return std::nullopt;
}

void ReportFile::RemoveLeftovers() const
{
    const size_t slash = name_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name_.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? name_ : name_.substr(slash + 1);
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return;  // tidying only: the run goes on
    }
    while (const dirent* entry = ::readdir(directory)) {
        const pid_t writer = WriterOf(entry->d_name, base);
        if (writer == 0) {
            continue;
        }
        const std::string path = folder + "/" + entry->d_name;
        if (LeftOver(path, writer)) {
            ::unlink(path.c_str());
        }
    }
    ::closedir(directory);
}

std::optional<ReportError> ReportFile::Failed(int errorNumber)
{
    return ReportError::ReportUnwritable(name_, errorNumber);
}
