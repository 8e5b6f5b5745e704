#include "TemperatureLog.h"

#include "Clock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <string>

namespace {

using Status = LogAppendResult::Status;

LogAppendResult Failure(Status status, int error = 0)
{
    LogAppendResult result;
    result.status = status;
    switch (status) {
    case Status::Written:
        break;
    case Status::FileNotFound:
        result.errorText = TemperatureLog::FileNotFoundText;
        break;
    case Status::AccessDenied:
        result.errorText = TemperatureLog::AccessDeniedText;
        break;
    case Status::NotAFile:
        result.errorText = TemperatureLog::NotAFileText;
        break;
    case Status::InUse:
        result.errorText = TemperatureLog::InUseText;
        break;
    case Status::DiskFull:
        result.errorText = TemperatureLog::DiskFullText;
        break;
    case Status::IoError:
        result.errorText = TemperatureLog::IoErrorText.arg(error);
        break;
    }
    return result;
}

LogAppendResult OpenFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Failure(Status::FileNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return Failure(Status::AccessDenied);
    case ENXIO:  // a FIFO with no reader
        return Failure(Status::NotAFile);
    default:
        return Failure(Status::IoError, error);
    }
}

LogAppendResult WriteFailure(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return Failure(Status::DiskFull);
    return Failure(Status::IoError, error);
}

// Closes the descriptor (and so drops the lock) when the append ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    // Closes now, so that a late write error still reaches the caller.
    int Close()
    {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const char* data, size_t size, int& error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

TemperatureLog::TemperatureLog(Clock& clock, std::string directory)
    : clock_(clock), path_(directory.empty() ? std::string(FileName) : directory + "/" + FileName)
{
}

bool TemperatureLog::LoggingOff(LogAppendResult::Status status)
{
    return status == Status::FileNotFound || status == Status::AccessDenied || status == Status::NotAFile;
}

std::string TemperatureLog::AbsolutePath() const
{
    if (!path_.empty() && path_.front() == '/')
        return path_;
    std::string cwd(PATH_MAX, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr)
        return path_;
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    return cwd + "/" + path_;
}

LogAppendResult TemperatureLog::Append(const QByteArray& line, uint32_t lockBudgetMs)
{
    // No O_CREAT: a missing log means logging is off. O_NONBLOCK only keeps a
    // FIFO put in the log's place from hanging the window.
    FileDescriptor file(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0)
        return OpenFailure(errno);

    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return Failure(Status::IoError, errno);
    if (!S_ISREG(info.st_mode))
        return Failure(Status::NotAFile);

    const uint32_t start = clock_.TickCount();
    while (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return Failure(Status::IoError, errno);
        if (clock_.TickCount() - start >= lockBudgetMs)
            return Failure(Status::InUse);
        clock_.Sleep(LockRetryIntervalMs);
    }

    // The size under the lock is where this line starts; a write that fails
    // half-way is cut back to it, so the log never holds a partial line.
    if (::fstat(file.Get(), &info) != 0)
        return Failure(Status::IoError, errno);
    int error = 0;
    if (!WriteAll(file.Get(), line.constData(), static_cast<size_t>(line.size()), error)) {
        (void)::ftruncate(file.Get(), info.st_size);
        return WriteFailure(error);
    }
    if (file.Close() != 0)
        return WriteFailure(errno);
    return {};
}
