// Opening a small text file on Windows: the UTF-8 name is widened for the
// wide API (a narrow name would go through the ANSI code page), and the file
// is read in binary mode, so line ends reach the splitter as they are.
#include "LineFileReader.h"

#include "WideName.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <cerrno>

namespace comapi32 {

LineFileReader::Result LineFileReader::OpenRegular(const std::string& path, std::size_t maxBytes, int& fd)
{
    const std::wstring wide = comapi32::WideName(path);
    if (wide.empty())
        return Result::Missing;
    // Looked at before it is opened: a device name (COM1, NUL) is never
    // opened at all.
    struct _stat64 info {};
    if (::_wstat64(wide.c_str(), &info) != 0)
        return errno == ENOENT || errno == EACCES || errno == ENAMETOOLONG ? Result::Missing : Result::Unreadable;
    if ((info.st_mode & _S_IFMT) != _S_IFREG)
        return Result::NotRegular;
    if (static_cast<std::size_t>(info.st_size) > maxBytes)
        return Result::TooLarge;

    fd = ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return errno == ENOENT ? Result::Missing : Result::Unreadable;
    return Result::Read;
}

}  // namespace comapi32
