#include "LineFileReader.h"

#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <string_view>

namespace comapi32 {

namespace {

// Small files are read in one go; a page at a time keeps the stack small.
constexpr std::size_t ReadChunk = 4096;

}  // namespace

LineFileReader::Result LineFileReader::Read(const std::string& path, const Limits& limits,
                                            const LineSplitter::LineHandler& onLine)
{
    int fd = -1;
    if (const Result refused = OpenRegular(path, limits.fileBytes, fd); refused != Result::Read)
        return refused;
    const Result result = ReadOpen(fd, limits, onLine);
    ::close(fd);
    return result;
}

LineFileReader::Result LineFileReader::ReadOpen(int fd, const Limits& limits, const LineSplitter::LineHandler& onLine)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Result::Unreadable;
    if (!S_ISREG(info.st_mode))
        return Result::NotRegular;
    if (static_cast<std::size_t>(info.st_size) > limits.fileBytes)
        return Result::TooLarge;

    LineSplitter splitter(limits.lineBytes, onLine);
    std::array<char, ReadChunk> chunk{};
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Result::Unreadable;
        }
        total += static_cast<std::size_t>(n);
        // The file may be growing while we read it.
        if (total > limits.fileBytes)
            return Result::TooLarge;
        splitter.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    }
    splitter.Finish();
    return Result::Read;
}

}  // namespace comapi32
