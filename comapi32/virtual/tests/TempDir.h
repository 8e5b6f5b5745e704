#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir()
    {
        // A name nobody has taken yet; create_directory says so.
        std::random_device random;
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / ("comapi32-virtual-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                path_ = candidate.generic_string();
                return;
            }
        }
        throw std::runtime_error("no fresh temporary directory");
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    static constexpr int Attempts = 100;

    std::string path_;
};
