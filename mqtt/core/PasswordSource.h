#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// Where the broker's password comes from, never the command line (it would
// show in ps): the file given, else the service's credential "password"
// (systemd's LoadCredential=, in $CREDENTIALS_DIRECTORY) when there is one.
// The first line of the file, without its line end.
class PasswordSource {
public:
    static constexpr std::string_view CredentialName = "password";

    // Nothing when there is neither; what is wrong when the file cannot be read.
    static std::variant<std::optional<std::string>, std::string> Read(const std::optional<std::string>& file,
                                                                      const char* credentialsDirectory);
};
