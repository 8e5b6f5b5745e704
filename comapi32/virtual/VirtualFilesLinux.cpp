#include "VirtualFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace comvirt::os {

namespace {

constexpr std::string_view TmpPrefix = "/tmp/comapi32-virtual-";
constexpr mode_t DirectoryMode = 0700;
constexpr mode_t FileMode = 0600;
constexpr uid_t RootUid = 0;

}  // namespace

int MakeDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), DirectoryMode) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

// A symbolic link to a private folder counts when root or this user made
// it: the service manager's state directory of a dynamic user is such a link
// (/var/lib/X -> private/X); another user's link could point anywhere.
std::string WhyNotPrivate(const std::string& path, int createError)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0)
        return std::string("cannot be created: ") + std::strerror(createError != 0 ? createError : errno);
    if (S_ISLNK(link.st_mode) && link.st_uid != RootUid && link.st_uid != ::geteuid())
        return "is a symbolic link of another user";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::string("cannot be reached: ") + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return "is not a directory";
    if (info.st_uid != ::geteuid())
        return "belongs to another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "can be written by other users";
    return {};
}

std::string FallbackDirectory()
{
    return std::string(TmpPrefix) + std::to_string(::getuid());
}

bool WriteReplacing(const std::string& path, const std::string& temp, std::string_view text)
{
    // The file is made afresh: an existing FIFO or link is never opened.
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FileMode);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

int32_t ProcessId()
{
    return static_cast<int32_t>(::getpid());
}

std::string PortFileStem(int port)
{
    return "COM" + std::to_string(port);
}

}  // namespace comvirt::os
