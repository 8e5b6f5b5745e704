#pragma once

#include <stdexcept>
#include <string>

// The programmer's settings: window position and the port to open at start,
// in section "General" of an INI file next to the program.
class SettingsFile {
public:
    static constexpr const char* Section = "General";
    static constexpr const char* KeyLeft = "Left";
    static constexpr const char* KeyTop = "Top";
    static constexpr const char* KeyComPort = "COM port";
    static constexpr int DefaultLeft = 221;
    static constexpr int DefaultTop = 180;
    static constexpr int DefaultComPort = 2;
    static constexpr const char* Extension = ".INI";
    // Three keys take a few dozen bytes; anything far larger is not ours.
    static constexpr long MaxBytes = 64 * 1024;

    struct Values {
        int left = DefaultLeft;
        int top = DefaultTop;
        int comPort = DefaultComPort;
    };

    // Raised when the file cannot be written; the text names the file.
    class WriteError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit SettingsFile(std::string path);

    // exeDir ends with a separator; the name is the application title.
    static std::string PathFor(const std::string& exeDir, const std::string& title);

    const std::string& Path() const { return path_; }

    // A missing file, section or key, or a value that is no number, gives
    // the key's default.
    Values Load() const;

    // Writes "Left", "Top" and "COM port" in that order and keeps everything
    // else in the file. The new text replaces the old in one step, so a
    // failed save leaves the old file as it was. Throws WriteError.
    void Save(const Values& values) const;

private:
    std::string path_;
};
