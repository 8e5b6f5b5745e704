#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Where the settings file is kept. Next to the program, as long as this user
// can write it there: a copy run from a folder of its own (or from the build
// tree) keeps its file beside it. A copy installed for all users (under /usr,
// or in a folder root owns), in a folder the user cannot write or beside a
// file another user left there, keeps it in the user's configuration folder
// instead: otherwise no close could ever save it, and root would leave a file
// no package owns among the system's programs.
//
// What touches the file system is the system's own (SettingsLocationLinux.cpp,
// SettingsLocationWindows.cpp). On Windows folders have no owner to go by:
// a copy keeps its file beside it where it may write it, else (an installed
// copy under Program Files) in %APPDATA%.
class SettingsLocation {
public:
    // A user id (uid_t on POSIX).
    using UserId = uint32_t;
    using WritableCheck = std::function<bool(const std::string& directory)>;
    // The owner of a folder; none when it cannot be told.
    using OwnerLookup = std::function<std::optional<UserId>(const std::string& directory)>;

    // The prefix below which everything belongs to the system's packages.
    static constexpr const char* SystemPrefix = "/usr/";
    static constexpr UserId RootUser = 0;

    // Folder name under the configuration base when XDG_CONFIG_HOME is unset.
    static constexpr const char* DefaultConfigBase = ".config";

    // "$XDG_CONFIG_HOME/<title>/", or "$HOME/.config/<title>/" when that is
    // unset or not absolute; empty when neither gives an absolute path.
    // Either argument may be null.
    static std::string UserConfigDir(const char* xdgConfigHome, const char* home, const std::string& title);

    // True when a new file can be created in the directory: it is writable by
    // this process and a probe file can in fact be created there (which also
    // catches read-only mounts and other refusals the permission bits hide).
    static bool DirectoryWritable(const std::string& directory);

    // True when this process may write the existing file at path.
    static bool FileWritable(const std::string& path);

    static std::optional<UserId> OwnerOf(const std::string& directory);

    // True for a copy installed for all users: its folder is under the
    // system prefix, or root owns it and user is someone else. Root's own
    // unpacked copy elsewhere is its own.
    static bool InstalledForAll(const std::string& exeDir, std::optional<UserId> folderOwner, UserId user);

    // The settings path: exeDir + title + ".INI" when this is no copy
    // installed for all users and this user can write that file, or create
    // it when it does not exist, or when there is no user folder to go to;
    // else the same name in userDir. Both directories end with a separator.
    // user: none for this process's effective user.
    static std::string Choose(const std::string& exeDir, const std::string& userDir, const std::string& title,
                              const WritableCheck& writable = DirectoryWritable,
                              const WritableCheck& fileWritable = FileWritable, const OwnerLookup& ownerOf = OwnerOf,
                              std::optional<UserId> user = std::nullopt);

    // Where the values are read from at start: the chosen file, or, while a
    // user file does not exist yet, the one beside the program, so that a
    // user's first run starts from the installed settings.
    static std::string SourceFor(const std::string& chosen, const std::string& exeDir, const std::string& title);

    // Creates the folders leading to path that are missing, private to the
    // user; false if one cannot be made. Needed before the first save into
    // the user folder.
    static bool MakeFoldersFor(const std::string& path);

private:
    static bool Exists(const std::string& path);
    // This process's effective user.
    static UserId CurrentUser();
};
