#pragma once

#include <string>

// A private temporary directory, removed with everything in it when the
// object goes away.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path of a file inside the directory.
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file inside the directory (creating subdirectories) and
    // returns its path.
    std::string Write(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};
