#include "PasswordSource.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

std::variant<std::optional<std::string>, std::string> PasswordSource::Read(const std::optional<std::string>& file,
                                                                           const char* credentialsDirectory)
{
    std::string path;
    if (file) {
        path = *file;
    } else if (credentialsDirectory != nullptr && *credentialsDirectory != '\0') {
        const std::filesystem::path credential = std::filesystem::path(credentialsDirectory) / CredentialName;
        std::error_code error;
        if (!std::filesystem::exists(credential, error)) {
            return std::optional<std::string>();
        }
        path = credential.string();
    } else {
        return std::optional<std::string>();
    }
    std::ifstream in(path, std::ios::binary);
    std::string password;
    if (!in || (!std::getline(in, password) && !in.eof())) {
        return "cannot read the password file \"" + path + "\": " + std::strerror(errno) + ".";
    }
    if (password.ends_with('\r')) {
        password.pop_back();
    }
    return std::optional<std::string>(password);
}
