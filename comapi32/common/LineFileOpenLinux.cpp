// Opening a small text file on a POSIX system.
#include "LineFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace comapi32 {

namespace {

LineFileReader::Result PathError(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == ELOOP || error == ENAMETOOLONG
               ? LineFileReader::Result::Missing
               : LineFileReader::Result::Unreadable;
}

}  // namespace

LineFileReader::Result LineFileReader::OpenRegular(const std::string& path, std::size_t maxBytes, int& fd)
{
    // Looked at before it is opened: what is not a regular file is never
    // opened at all.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return PathError(errno);
    if (!S_ISREG(info.st_mode))
        return Result::NotRegular;
    if (static_cast<std::size_t>(info.st_size) > maxBytes)
        return Result::TooLarge;

    // O_NONBLOCK: should a FIFO have been put in its place since, the open
    // does not wait for a writer.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? Result::Missing : Result::Unreadable;
    return Result::Read;
}

}  // namespace comapi32
