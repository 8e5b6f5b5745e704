#include "SettingsLocation.h"

#include "SettingsFile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {

constexpr char Separator = '/';
// Folders the program creates for its settings are private to the user.
constexpr mode_t PrivateFolderMode = 0700;
constexpr char ProbeName[] = ".settings-probe-XXXXXX";

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == Separator;
}

std::string WithSeparator(std::string path)
{
    if (path.empty() || path.back() != Separator)
        path += Separator;
    return path;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string SettingsLocation::UserConfigDir(const char* xdgConfigHome, const char* home, const std::string& title)
{
    // Relative values are invalid by the base-directory rules and are ignored.
    if (IsAbsolute(xdgConfigHome) && std::string_view(xdgConfigHome).size() > 1)
        return WithSeparator(xdgConfigHome) + title + Separator;
    if (IsAbsolute(home))
        return WithSeparator(home) + DefaultConfigBase + Separator + title + Separator;
    return {};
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

std::optional<uid_t> SettingsLocation::OwnerOf(const std::string& directory)
{
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0)
        return std::nullopt;
    return info.st_uid;
}

bool SettingsLocation::InstalledForAll(const std::string& exeDir, std::optional<uid_t> folderOwner, uid_t user)
{
    if (std::string_view(exeDir).starts_with(SystemPrefix))
        return true;
    return folderOwner == RootUser && user != RootUser;
}

std::string SettingsLocation::Choose(const std::string& exeDir, const std::string& userDir, const std::string& title,
                                     const WritableCheck& writable, const WritableCheck& fileWritable,
                                     const OwnerLookup& ownerOf, std::optional<uid_t> user)
{
    const std::string besideProgram = SettingsFile::PathFor(exeDir, title);
    if (userDir.empty())
        return besideProgram;
    if (InstalledForAll(exeDir, ownerOf(exeDir), user.value_or(::geteuid())))
        return SettingsFile::PathFor(userDir, title);
    const bool usable = Exists(besideProgram) ? fileWritable(besideProgram) : writable(exeDir);
    return usable ? besideProgram : SettingsFile::PathFor(userDir, title);
}

std::string SettingsLocation::SourceFor(const std::string& chosen, const std::string& exeDir, const std::string& title)
{
    const std::string besideProgram = SettingsFile::PathFor(exeDir, title);
    return Exists(chosen) || !Exists(besideProgram) ? chosen : besideProgram;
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
