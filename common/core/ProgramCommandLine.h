#pragma once

#include "ExitStatus.h"

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// --help, --version and a wrong command line, alike in every program: help
// and version on standard output with status 0, a wrong argument named on
// standard error with a short usage and status 2. Decided from argv alone,
// before any application object exists, so a window program answers without
// a display. Plain C streams, so that a command that has no other use for
// iostreams does not start them up. Options a library reads itself (Qt's -platform, say) are let
// through with their values.
// Written out rather than left to a parser library: the one without Qt
// (CLI11) brings iostreams and the C++ locale into averlin-report, measured
// at +0.85 ms on each start (3.8 against 2.95 ms for --version) and +0.6 MB
// of peak memory (2.5 against 1.9 MB) on the 2-core AMD EPYC VM.
class ProgramCommandLine {
public:
    struct PassedOption {
        std::string_view name;  // without its dashes: "platform"
        bool takesValue;
    };

    static constexpr int Done = ExitStatus::Done;
    static constexpr int PrintFailed = ExitStatus::Failed;
    static constexpr int WrongUsage = ExitStatus::Usage;

    // program: the name printed; synopsis: what follows it on the usage
    // line; help: the whole --help text.
    ProgramCommandLine(std::string program, std::string synopsis, std::string help,
                       std::span<const PassedOption> passed = {});

    // The exit status once help, the version or a complaint is printed;
    // nothing when the program should go on and run.
    std::optional<int> Answer(int argc, const char* const argv[], std::FILE* out, std::FILE* err) const;

    // The options QGuiApplication and QApplication take, with one dash or two.
    static std::span<const PassedOption> QtOptions();

private:
    const PassedOption* Passed(std::string_view argument, bool& joinedValue) const;

    std::string program_;
    std::string synopsis_;
    std::string help_;
    std::span<const PassedOption> passed_;
};
