#include "LogAppender.h"

#include "FileDescriptor.h"
#include "LogOs.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace os = templog::os;

namespace {

using Status = LogAppender::Status;
using Outcome = LogAppender::Outcome;

Outcome OpenFailure(int error)
{
    // ENOTDIR means that a part of the path before the last is not a folder, so no log can exist
    // there.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return {Status::FileNotFound};
    case EACCES:
    case EPERM:
    case EROFS:
        return {Status::AccessDenied};
    case EISDIR:  // a folder in the log's place
    case ENXIO:   // a FIFO with no reader
        return {Status::NotAFile};
    default:
        return {Status::IoError, error};
    }
}

Outcome WriteFailure(int error)
{
    if (os::DiskFull(error)) {
        return {Status::DiskFull};
    }
    return {Status::IoError, error};
}

bool WriteAll(int fd, const char* data, size_t size, uint64_t offset, int& error)
{
    while (size > 0) {
        const int64_t n = os::WriteAt(fd, data, size, offset, error);
        if (n < 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

}  // namespace

LogAppender::LogAppender(std::string path, WhenMissing whenMissing) : path_(std::move(path)), whenMissing_(whenMissing)
{
}

bool LogAppender::LoggingOff(Status status)
{
    return status == Status::FileNotFound || status == Status::AccessDenied || status == Status::NotAFile
           || status == Status::ClaimedElsewhere;
}

std::string LogAppender::ErrorText(const Outcome& outcome)
{
    switch (outcome.status) {
    case Status::Written:
        return {};
    case Status::FileNotFound:
        return std::string(FileNotFoundText);
    case Status::AccessDenied:
        return std::string(AccessDeniedText);
    case Status::NotAFile:
        return std::string(NotAFileText);
    case Status::InUse:
        return std::string(InUseText);
    case Status::DiskFull:
        return std::string(DiskFullText);
    case Status::ClaimedElsewhere:
        return std::string(ClaimedElsewhereText);
    case Status::IoError:
        break;
    }
    std::string text(IoErrorText);
    // The text must contain "%1", or replace would throw; error 5 gives "I/O error 5".
    text.replace(text.find("%1"), 2, std::to_string(outcome.errorNumber));
    return text;
}

std::string LogAppender::AbsolutePath() const
{
    // UTF-8 both ways: a narrow path is the ANSI code page's on some systems.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) {
        return path_;
    }
    const std::u8string whole = (folder / std::u8string(path_.begin(), path_.end())).u8string();
    return {whole.begin(), whole.end()};
}

LogAppender::Outcome LogAppender::Append(std::string_view line, const std::function<bool()>& waitForLock) const
{
    // A FIFO put in the log's place does not hang the writer. The
    // descriptor's close drops the lock when the append ends.
    os::OpenMode mode{.access = os::Access::Write};
    mode.append = true;
    mode.create = whenMissing_ == WhenMissing::Create;
    mode.permissions = NewLogMode;
    int error = 0;
    FileDescriptor file(os::Open(path_, mode, error));
    if (!file.IsOpen()) {
        return OpenFailure(error);
    }

    os::FileStatus info;
    if ((error = os::Status(file.get(), info)) != 0) {
        return {Status::IoError, error};
    }
    if (!info.regular) {
        return {Status::NotAFile};
    }

    while ((error = os::TryLock(file.get(), os::LockMode::Exclusive)) != 0) {
        if (error != EWOULDBLOCK) {
            return {Status::IoError, error};
        }
        if (!waitForLock()) {
            return {Status::InUse};
        }
    }

    // The size under the lock is where this line starts; a write that fails
    // half-way is cut back to it, so the log never holds a partial line.
    if ((error = os::Status(file.get(), info)) != 0) {
        return {Status::IoError, error};
    }
    if (!WriteAll(file.get(), line.data(), line.size(), info.size, error)) {
        (void)os::Truncate(file.get(), info.size);
        return WriteFailure(error);
    }
    if ((error = file.Close()) != 0) {
        return WriteFailure(error);
    }
    return {};
}
