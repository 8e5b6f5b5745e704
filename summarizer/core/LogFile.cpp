#include "LogFile.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// Large enough that system calls cost nothing next to the scan, small enough
// to stay in the cache.
constexpr size_t kPieceSize = 256 * 1024;

} // namespace

std::optional<SummaryError> ReadLogFile(std::string_view fileName,
    const std::function<bool(std::string_view)>& consume)
{
    const std::string name(fileName);
    const FileDescriptor log(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!log.IsOpen() || ::flock(log.get(), LOCK_EX | LOCK_NB) != 0) {
        return SummaryError::LogUnreadable(fileName, errno);
    }
    ::posix_fadvise(log.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> piece(kPieceSize);
    while (true) {
        const ssize_t got = ::read(log.get(), piece.data(), piece.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SummaryError::LogUnreadable(fileName, errno);
        }
        if (got == 0 || !consume({piece.data(), static_cast<size_t>(got)})) {
            return std::nullopt;
        }
    }
}
