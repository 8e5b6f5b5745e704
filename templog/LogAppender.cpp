/*
 * Appends one line to a log file under an exclusive lock and turns system errors into statuses and
 * display texts. Append opens the path, checks the file type, takes the lock, notes the size,
 * writes and closes, in that order; a failing step ends it with an Outcome. Nothing stays open
 * between appends: an object keeps just its path and the choice about a missing log.
 */
#include "LogAppender.h"

#include "FileDescriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <utility>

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
    if (error == ENOSPC || error == EDQUOT) {
        return {Status::DiskFull};
    }
    return {Status::IoError, error};
}

bool WriteAll(int fd, const char* data, size_t size, int& error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        // A write may take fewer bytes than asked: if 25 of 40 go out, data moves on by 25 and the
        // loop writes the other 15.
        data += n;
        size -= static_cast<size_t>(n);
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
    if (!path_.empty() && path_.front() == '/') {
        return path_;
    }
    std::string cwd(PATH_MAX, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        return path_;
    }
    // getcwd fills just the front of the buffer, so the NULs behind the name are cut off before
    // the path is joined on.
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    return cwd + "/" + path_;
}

LogAppender::Outcome LogAppender::Append(std::string_view line, const std::function<bool()>& waitForLock) const
{
    // O_NONBLOCK only keeps a FIFO put in the log's place from hanging the
    // writer. The descriptor's close drops the lock when the append ends.
    const int create = whenMissing_ == WhenMissing::Create ? O_CREAT : 0;
    FileDescriptor file(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | create,
                               static_cast<mode_t>(NewLogMode)));
    if (!file.IsOpen()) {
        return OpenFailure(errno);
    }

    // This first look serves the file type alone; the size can still change until the lock is
    // held.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return {Status::IoError, errno};
    }
    if (!S_ISREG(info.st_mode)) {
        return {Status::NotAFile};
    }

    while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return {Status::IoError, errno};
        }
        // Asked only when another holder has the lock, not after a signal. The callback must do
        // the waiting itself, or this loop would spin.
        if (!waitForLock()) {
            return {Status::InUse};
        }
    }

    // The size under the lock is where this line starts; a write that fails
    // half-way is cut back to it, so the log never holds a partial line.
    if (::fstat(file.get(), &info) != 0) {
        return {Status::IoError, errno};
    }
    int error = 0;
    if (!WriteAll(file.get(), line.data(), line.size(), error)) {
        (void)::ftruncate(file.get(), info.st_size);
        return WriteFailure(error);
    }
    // Closed here and not left to the destructor, because some file systems report a failed write
    // only at close.
    if (file.Close() != 0) {
        return WriteFailure(errno);
    }
    return {};
}
