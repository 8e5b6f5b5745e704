// POSIX: access(), a probe file, the folder's owner, private new folders.
#include "SettingsLocation.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

constexpr char Separator = '/';
// Folders the program creates for its settings are private to the user.
constexpr mode_t PrivateFolderMode = 0700;
constexpr char ProbeName[] = ".settings-probe-XXXXXX";

std::string WithSeparator(std::string path)
{
    if (path.empty() || path.back() != Separator)
        path += Separator;
    return path;
}

}  // namespace

bool SettingsLocation::Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

SettingsLocation::UserId SettingsLocation::CurrentUser()
{
    return ::geteuid();
}

bool SettingsLocation::DirectoryWritable(const std::string& directory)
{
    if (directory.empty() || ::access(directory.c_str(), W_OK) != 0)
        return false;
    std::string probe = WithSeparator(directory) + ProbeName;
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool SettingsLocation::FileWritable(const std::string& path)
{
    return ::access(path.c_str(), W_OK) == 0;
}

std::optional<SettingsLocation::UserId> SettingsLocation::OwnerOf(const std::string& directory)
{
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0)
        return std::nullopt;
    return info.st_uid;
}

bool SettingsLocation::MakeFoldersFor(const std::string& path)
{
    const std::size_t last = path.rfind(Separator);
    if (last == std::string::npos || last == 0)
        return true;
    // Each folder on the way, the root excluded; existing ones are kept as
    // they are.
    for (std::size_t end = path.find(Separator, 1); end != std::string::npos && end <= last;
         end = path.find(Separator, end + 1)) {
        const std::string folder = path.substr(0, end);
        if (::mkdir(folder.c_str(), PrivateFolderMode) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}
