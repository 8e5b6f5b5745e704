#include "LogFile.h"

#include "FileDescriptor.h"
#include "MappedFileGuard.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A regular file is read where the page cache holds it, through a mapping of
// half a megabyte at a time: no copy, and the mapped pages, which count as the
// process's memory, stay few. Larger windows are no faster.
constexpr size_t kWindowSize = 512 * 1024;
// Anything else (a pipe, say) is copied in pieces large enough that system
// calls cost nothing next to the scan, small enough to stay in the cache.
constexpr size_t kPieceSize = 256 * 1024;

using Consumer = std::function<bool(std::string_view)>;

// Nothing when the file could not be mapped, so that it is read instead.
std::optional<std::optional<SummaryError>> MapFile(std::string_view fileName, int file, const Consumer& consume)
{
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const auto size = static_cast<size_t>(status.st_size);
    MappedFileGuard guard;
    for (size_t offset = 0; offset < size; offset += kWindowSize) {
        const size_t length = std::min(kWindowSize, size - offset);
        void* const window = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, file,
            static_cast<off_t>(offset));
        if (window == MAP_FAILED) {
            if (offset == 0) {
                return std::nullopt;
            }
            return SummaryError::LogUnreadable(fileName, errno);
        }
        guard.Watch(window, length);
        const bool more = consume({static_cast<const char*>(window), length});
        guard.Watch(nullptr, 0);
        ::munmap(window, length);
        if (guard.Faulted()) {
            // Shrunk by a writer that ignores the lock, or a page the disk could not give.
            return SummaryError::LogUnreadable(fileName, EIO);
        }
        if (!more) {
            break;
        }
    }
    return std::optional<SummaryError>();
}

std::optional<SummaryError> CopyFile(std::string_view fileName, int file, const Consumer& consume)
{
    std::vector<char> piece(kPieceSize);
    while (true) {
        const ssize_t got = ::read(file, piece.data(), piece.size());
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

} // namespace

std::optional<SummaryError> ReadLogFile(std::string_view fileName, const Consumer& consume)
{
    const std::string name(fileName);
    const FileDescriptor log(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!log.IsOpen() || ::flock(log.get(), LOCK_EX | LOCK_NB) != 0) {
        return SummaryError::LogUnreadable(fileName, errno);
    }
    if (auto mapped = MapFile(fileName, log.get(), consume)) {
        return *mapped;
    }
    ::posix_fadvise(log.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return CopyFile(fileName, log.get(), consume);
}
