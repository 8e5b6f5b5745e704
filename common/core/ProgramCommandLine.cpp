#include "ProgramCommandLine.h"

#include "ProgramVersion.h"

ProgramCommandLine::ProgramCommandLine(std::string program, std::string synopsis, std::string help,
                                       OptionTable::Syntax syntax)
    : program_(std::move(program)), synopsis_(std::move(synopsis)), help_(std::move(help)), table_(syntax)
{
}

std::variant<int, OptionTable::Words> ProgramCommandLine::Read(int argc, const char* const argv[], std::FILE* out,
                                                               std::FILE* err) const
{
    return Answered(table_.Parse(argc, argv), out, err);
}

std::variant<int, OptionTable::Words> ProgramCommandLine::Read(const std::vector<std::string>& arguments,
                                                               std::FILE* out, std::FILE* err) const
{
    const std::vector<std::string_view> words(arguments.begin(), arguments.end());
    return Answered(table_.Parse(words), out, err);
}

std::variant<int, OptionTable::Words> ProgramCommandLine::Answered(OptionTable::Outcome outcome, std::FILE* out,
                                                                   std::FILE* err) const
{
    if (const auto* asked = std::get_if<OptionTable::Asked>(&outcome))
        return Print(*asked == OptionTable::Asked::Help ? help_ : VersionText(program_), out);
    if (const auto* problem = std::get_if<std::string>(&outcome))
        return Refuse(*problem, err);
    return std::get<OptionTable::Words>(std::move(outcome));
}

std::optional<int> ProgramCommandLine::Answer(int argc, const char* const argv[], std::FILE* out, std::FILE* err) const
{
    const auto read = Read(argc, argv, out, err);
    if (const int* status = std::get_if<int>(&read))
        return *status;
    return std::nullopt;
}

int ProgramCommandLine::Refuse(const std::string& problem, std::FILE* err) const
{
    const std::string text = program_ + ": " + problem + "\nusage: " + program_ + ' ' + synopsis_ + "\nTry '" + program_
                             + " --help' for more information.\n";
    std::fwrite(text.data(), 1, text.size(), err);
    std::fflush(err);
    return WrongUsage;
}

int ProgramCommandLine::Print(const std::string& text, std::FILE* out) const
{
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // A full disk or a closed pipe is a failure, not a help text shown.
    return written && std::fflush(out) == 0 ? Done : PrintFailed;
}

std::string ProgramCommandLine::VersionText(const std::string& program)
{
    return program + ' ' + ProgramVersion + '\n';
}

std::string ProgramCommandLine::RefusalText(const std::string& program, const std::string& synopsis,
                                            const std::string& problem)
{
    return program + ": " + problem + "\nusage: " + program + ' ' + synopsis + "\nTry '" + program
           + " --help' for more information.\n";
}
