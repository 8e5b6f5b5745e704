#pragma once

#include <functional>
#include <string>

// Where the settings file is kept. Next to the program, as long as it can be
// written there: a copy run from a folder of its own (or from the build tree)
// keeps its file beside it. A copy installed for all users, in a folder the
// user cannot write, keeps it in the user's configuration folder instead;
// otherwise no close could ever save it, and none could succeed.
class SettingsLocation {
public:
    using WritableCheck = std::function<bool(const std::string& directory)>;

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

    // The settings path: exeDir + title + ".INI" when that file exists, when
    // exeDir is writable, or when there is no user folder to go to; else the
    // same name in userDir. Both directories end with a separator.
    static std::string Choose(const std::string& exeDir, const std::string& userDir, const std::string& title,
                              const WritableCheck& writable = DirectoryWritable);

    // Creates the folders leading to path that are missing, private to the
    // user; false if one cannot be made. Needed before the first save into
    // the user folder.
    static bool MakeFoldersFor(const std::string& path);
};
