#include "ProgramCommandLine.h"

#include "ProgramVersion.h"

#include <array>

namespace {

constexpr std::string_view Help = "--help";
constexpr std::string_view ShortHelp = "-h";
constexpr std::string_view Version = "--version";
constexpr std::string_view EndOfOptions = "--";

// Qt 6's own options: the platform's, QGuiApplication's and QApplication's.
// Only -style and -stylesheet also take "=value".
constexpr std::array QtPassedOptions = {
    ProgramCommandLine::PassedOption{"platform", true},
    ProgramCommandLine::PassedOption{"platformpluginpath", true},
    ProgramCommandLine::PassedOption{"platformtheme", true},
    ProgramCommandLine::PassedOption{"plugin", true},
    ProgramCommandLine::PassedOption{"qwindowgeometry", true},
    ProgramCommandLine::PassedOption{"qwindowicon", true},
    ProgramCommandLine::PassedOption{"qwindowtitle", true},
    ProgramCommandLine::PassedOption{"session", true},
    ProgramCommandLine::PassedOption{"display", true},
    ProgramCommandLine::PassedOption{"geometry", true},
    ProgramCommandLine::PassedOption{"style", true},
    ProgramCommandLine::PassedOption{"stylesheet", true},
    ProgramCommandLine::PassedOption{"reverse", false},
    ProgramCommandLine::PassedOption{"widgetcount", false},
    ProgramCommandLine::PassedOption{"nograb", false},
    ProgramCommandLine::PassedOption{"dograb", false},
};
constexpr std::array<std::string_view, 2> JoinedValueOptions = {"style", "stylesheet"};

bool TakesJoinedValue(std::string_view name)
{
    for (const std::string_view joined : JoinedValueOptions) {
        if (name == joined)
            return true;
    }
    return false;
}

// "-platform" or "--platform" as "platform"; anything else as it is.
std::string_view WithoutDashes(std::string_view argument)
{
    if (argument.starts_with("--"))
        return argument.substr(2);
    if (argument.starts_with('-'))
        return argument.substr(1);
    return argument;
}

}  // namespace

ProgramCommandLine::ProgramCommandLine(std::string program, std::string synopsis, std::string help,
                                       std::span<const PassedOption> passed)
    : program_(std::move(program)), synopsis_(std::move(synopsis)), help_(std::move(help)), passed_(passed)
{
}

std::span<const ProgramCommandLine::PassedOption> ProgramCommandLine::QtOptions()
{
    return QtPassedOptions;
}

const ProgramCommandLine::PassedOption* ProgramCommandLine::Passed(std::string_view argument, bool& joinedValue) const
{
    joinedValue = false;
    if (!argument.starts_with('-') || argument == "-")
        return nullptr;
    std::string_view name = WithoutDashes(argument);
    if (const auto equals = name.find('='); equals != std::string_view::npos) {
        name = name.substr(0, equals);
        if (!TakesJoinedValue(name))
            return nullptr;
        joinedValue = true;
    }
    for (const PassedOption& option : passed_) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

std::optional<int> ProgramCommandLine::Answer(int argc, const char* const argv[], std::FILE* out, std::FILE* err) const
{
    const auto wrong = [&](const std::string& problem) {
        const std::string text = program_ + ": " + problem + "\nusage: " + program_ + ' ' + synopsis_ + "\nTry '"
                                 + program_ + " --help' for more information.\n";
        std::fwrite(text.data(), 1, text.size(), err);
        std::fflush(err);
        return WrongUsage;
    };
    const auto print = [&](const std::string& text) {
        const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        // A full disk or a closed pipe is a failure, not a help text shown.
        return written && std::fflush(out) == 0 ? Done : PrintFailed;
    };

    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded || !argument.starts_with('-') || argument == "-")
            return wrong("unexpected argument '" + std::string(argument) + "'");
        if (argument == EndOfOptions) {
            optionsEnded = true;
            continue;
        }
        if (argument == Help || argument == ShortHelp)
            return print(help_);
        if (argument == Version)
            return print(program_ + ' ' + ProgramVersion + '\n');
        bool joinedValue = false;
        if (const PassedOption* option = Passed(argument, joinedValue)) {
            if (option->takesValue && !joinedValue) {
                if (i + 1 >= argc)
                    return wrong("option '" + std::string(argument) + "' needs a value");
                ++i;
            }
            continue;
        }
        return wrong("unknown option '" + std::string(argument) + "'");
    }
    return std::nullopt;
}
