#pragma once

#include "ExitStatus.h"
#include "OptionTable.h"

#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// --help, --version and a wrong command line, alike in every program: help
// and version on standard output with status 0, a wrong argument named on
// standard error with a short usage and status 2. Read from argv alone
// through the program's OptionTable, before any application object exists,
// so that a window program answers without a display. Plain C streams, so
// that a command that has no other use for iostreams does not start them up.
// Written out rather than left to a parser library: the one without Qt
// (CLI11) brings iostreams and the C++ locale into averlin-report, measured
// at +0.85 ms on each start (3.8 against 2.95 ms for --version) and +0.6 MB
// of peak memory (2.5 against 1.9 MB) on the 2-core AMD EPYC VM.
class ProgramCommandLine {
public:
    static constexpr int Done = ExitStatus::Done;
    static constexpr int PrintFailed = ExitStatus::Failed;
    static constexpr int WrongUsage = ExitStatus::Usage;

    // program: the name printed; synopsis: what follows it on the usage
    // line; help: the whole --help text; syntax: the options it takes
    // besides help and version.
    ProgramCommandLine(std::string program, std::string synopsis, std::string help, OptionTable::Syntax syntax = {});

    // The exit status once help, the version or a complaint is printed;
    // else the words to run with.
    std::variant<int, OptionTable::Words> Read(int argc, const char* const argv[], std::FILE* out,
                                               std::FILE* err) const;
    // The same for the arguments after the program's name, as
    // ProgramArguments gives them (UTF-8 on every system).
    std::variant<int, OptionTable::Words> Read(const std::vector<std::string>& arguments, std::FILE* out,
                                               std::FILE* err) const;
    // The same for a program that takes no options of its own: nothing when
    // it should go on and run.
    std::optional<int> Answer(int argc, const char* const argv[], std::FILE* out, std::FILE* err) const;
    // A line the table let through but the program cannot run, told as the
    // table's faults are: the exit status for wrong usage.
    int Refuse(const std::string& problem, std::FILE* err) const;

    // The texts themselves, for a program that writes them to a stream of
    // its own. program: "tervalo-cli", or "tervalo-cli read" for a command.
    static std::string VersionText(const std::string& program);
    static std::string RefusalText(const std::string& program, const std::string& synopsis, const std::string& problem);

private:
    int Print(const std::string& text, std::FILE* out) const;
    std::variant<int, OptionTable::Words> Answered(OptionTable::Outcome outcome, std::FILE* out, std::FILE* err) const;

    std::string program_;
    std::string synopsis_;
    std::string help_;
    OptionTable table_;
};
