#pragma once

#include "CliOptions.h"

#include <QString>

#include <optional>

// The texts of --help and --version.
class HelpText {
public:
    // The overview for none, else the command's own page.
    static QString For(std::optional<CliCommand> command);
    // What follows "tervalo-cli read" on the usage line, as the page's first
    // line has it: "--port COMn [--json]".
    static QString Synopsis(std::optional<CliCommand> command);
    // "tervalo-cli 1.0.0".
    static QString Version();
};
