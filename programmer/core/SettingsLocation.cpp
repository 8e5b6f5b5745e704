#include "SettingsLocation.h"

#include "SettingsFile.h"

#include <string_view>

namespace {

constexpr char Separator = '/';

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

bool SettingsLocation::InstalledForAll(const std::string& exeDir, std::optional<UserId> folderOwner, UserId user)
{
    if (std::string_view(exeDir).starts_with(SystemPrefix))
        return true;
    return folderOwner == RootUser && user != RootUser;
}

std::string SettingsLocation::Choose(const std::string& exeDir, const std::string& userDir, const std::string& title,
                                     const WritableCheck& writable, const WritableCheck& fileWritable,
                                     const OwnerLookup& ownerOf, std::optional<UserId> user)
{
    const std::string besideProgram = SettingsFile::PathFor(exeDir, title);
    if (userDir.empty())
        return besideProgram;
    if (InstalledForAll(exeDir, ownerOf(exeDir), user.value_or(CurrentUser())))
        return SettingsFile::PathFor(userDir, title);
    const bool usable = Exists(besideProgram) ? fileWritable(besideProgram) : writable(exeDir);
    return usable ? besideProgram : SettingsFile::PathFor(userDir, title);
}

std::string SettingsLocation::SourceFor(const std::string& chosen, const std::string& exeDir, const std::string& title)
{
    const std::string besideProgram = SettingsFile::PathFor(exeDir, title);
    return Exists(chosen) || !Exists(besideProgram) ? chosen : besideProgram;
}
