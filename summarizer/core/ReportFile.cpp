#include "ReportFile.h"

#include "LogOs.h"

#include <cerrno>

namespace os = templog::os;

namespace {

// Bytes handed to the disk at a time before Commit.
constexpr uint64_t WritebackStep = 512 * 1024;

constexpr std::string_view TemporarySuffix = ".tmp";

// Created like any new file of the user's.
int CreateExclusive(const std::string& name, int& error)
{
    return os::Open(name, {.access = os::Access::Write, .createNew = true}, error);
}

std::string TemporaryName(const std::string& reportName, uint32_t process)
{
    return reportName + "." + std::to_string(process) + std::string(TemporarySuffix);
}

// The process number in "<report>.<number>.tmp", or 0 when the name is not one of ours.
uint32_t WriterOf(std::string_view entry, std::string_view reportBase)
{
    if (entry.size() <= reportBase.size() + 1 + TemporarySuffix.size() || !entry.starts_with(reportBase)
        || entry[reportBase.size()] != '.' || !entry.ends_with(TemporarySuffix)) {
        return 0;
    }
    const std::string_view digits =
        entry.substr(reportBase.size() + 1, entry.size() - reportBase.size() - 1 - TemporarySuffix.size());
    constexpr size_t MaxDigits = 9;  // any process number fits; more would overflow
    if (digits.size() > MaxDigits || digits.front() == '0') {
        return 0;
    }
    uint32_t process = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return 0;
        }
        process = process * 10 + static_cast<uint32_t>(digit - '0');
    }
    return process;
}

// A killed run cannot remove its temporary file. A file is left over when its
// writer is gone and no one holds its lock (a writer in another process
// namespace may look gone but still holds the lock).
bool LeftOver(const std::string& path, uint32_t writer)
{
    if (writer == os::ProcessId() || !os::ProcessGone(writer)) {
        return false;
    }
    int error = 0;
    FileDescriptor file(os::Open(path, {.noFollow = true}, error));
    os::FileStatus status;
    return file.IsOpen() && os::Status(file.get(), status) == 0 && status.regular
           && os::TryLock(file.get(), os::LockMode::Exclusive) == 0;
}

}  // namespace

ReportFile::ReportFile(std::string_view fileName)
    : name_(fileName), temporaryName_(TemporaryName(name_, os::ProcessId()))
{
}

ReportFile::~ReportFile()
{
    if (!committed_) {
        file_.Close();
        os::Remove(temporaryName_);
    }
}

std::optional<ReportError> ReportFile::Create()
{
    int error = 0;
    int fd = CreateExclusive(temporaryName_, error);
    if (fd < 0 && error == EEXIST) {
        // Left behind by a run of a process with our number that died: no one else writes it.
        os::Remove(temporaryName_);
        fd = CreateExclusive(temporaryName_, error);
    }
    if (fd < 0) {
        return Failed(error);
    }
    file_.Reset(fd);
    // Held until the file is renamed or removed: tells later runs it is not left over.
    os::TryLock(file_.get(), os::LockMode::Exclusive);
    RemoveLeftovers();
    if ((error = os::CopyPermissions(name_, file_.get())) != 0) {
        return Failed(error);
    }
    return std::nullopt;
}

std::optional<ReportError> ReportFile::Append(std::string_view bytes)
{
    while (!bytes.empty()) {
        int error = 0;
        const int64_t written = os::WriteAt(file_.get(), bytes.data(), bytes.size(), written_, error);
        if (written < 0) {
            return Failed(error);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        written_ += static_cast<uint64_t>(written);
    }
    if (written_ - startedToDisk_ >= WritebackStep) {
        // The disk starts on these bytes now, while the run goes on, and Commit
        // waits only for the rest; a failure shows there.
        os::StartWriteback(file_.get(), startedToDisk_, written_ - startedToDisk_);
        startedToDisk_ = written_;
    }
    return std::nullopt;
}

std::optional<ReportError> ReportFile::Commit()
{
    int error = os::SyncData(file_.get());
    if (error != 0 || (error = file_.Close()) != 0 || (error = os::Replace(temporaryName_, name_)) != 0) {
        return Failed(error);
    }
    committed_ = true;
    return std::nullopt;
}

void ReportFile::RemoveLeftovers() const
{
    const size_t slash = name_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name_.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? name_ : name_.substr(slash + 1);
    // Tidying only: a folder that cannot be read leaves the run going on.
    os::ForEachName(folder, [&](std::string_view entry) {
        const uint32_t writer = WriterOf(entry, base);
        if (writer == 0) {
            return;
        }
        const std::string path = folder + "/" + std::string(entry);
        if (LeftOver(path, writer)) {
            os::Remove(path);
        }
    });
}

std::optional<ReportError> ReportFile::Failed(int errorNumber)
{
    return ReportError::ReportUnwritable(name_, errorNumber);
}
