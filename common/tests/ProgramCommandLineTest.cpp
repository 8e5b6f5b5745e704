#include "ProgramCommandLine.h"

#include "ProgramVersion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string HelpText = "Usage: Prog [OPTION]...\nDoes things.\n";
const std::string VersionText = std::string("Prog ") + ProgramVersion + "\n";
const std::string UsageLines = "usage: Prog [--help | --version]\nTry 'Prog --help' for more information.\n";

struct Case {
    const char* name;
    bool qtOptions;  // a window program, which lets Qt's options through
    std::vector<const char*> arguments;
    std::optional<int> status;  // nothing: the program runs
    std::string out;
    std::string err;
};

// What is written to a C stream, in a scratch file (open_memstream is not
// on every system).
class Captured {
public:
    Captured() : file_(std::tmpfile()) {}
    ~Captured() { std::fclose(file_); }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;

    std::FILE* File() const { return file_; }
    std::string Text()
    {
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_))
            text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* file_;
};

struct Printed {
    std::optional<int> status;
    std::string out;
    std::string err;
};

Printed Answer(bool qtOptions, const std::vector<const char*>& arguments)
{
    const ProgramCommandLine commandLine(
        "Prog", "[--help | --version]", HelpText,
        OptionTable::Syntax{.passed =
                                qtOptions ? OptionTable::QtOptions() : std::span<const OptionTable::PassedOption>{}});
    std::vector<const char*> argv = {"/usr/bin/Prog"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(nullptr);
    Captured out;
    Captured err;
    const auto status = commandLine.Answer(static_cast<int>(argv.size() - 1), argv.data(), out.File(), err.File());
    return {status, out.Text(), err.Text()};
}

class ProgramCommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(ProgramCommandLineTest, AnswersOrRuns)
{
    const Case& c = GetParam();
    const Printed printed = Answer(c.qtOptions, c.arguments);
    EXPECT_EQ(printed.status, c.status);
    EXPECT_EQ(printed.out, c.out);
    EXPECT_EQ(printed.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ProgramCommandLineTest,
    testing::Values(Case{"Nothing", true, {}, std::nullopt, "", ""}, Case{"Help", false, {"--help"}, 0, HelpText, ""},
                    Case{"ShortHelp", false, {"-h"}, 0, HelpText, ""},
                    Case{"Version", false, {"--version"}, 0, VersionText, ""},
                    Case{"FirstOfHelpAndVersion", false, {"--version", "--help"}, 0, VersionText, ""},
                    // Asking for help is never wrong, wherever it is asked.
                    Case{"HelpAfterWrongOption", false, {"--now", "--help"}, 0, HelpText, ""},
                    Case{"WrongAfterHelp", false, {"--help", "--now"}, 0, HelpText, ""},
                    Case{"Positional", true, {"log.txt"}, 2, "", "Prog: unexpected argument 'log.txt'\n" + UsageLines},
                    Case{"Dash", true, {"-"}, 2, "", "Prog: unexpected argument '-'\n" + UsageLines},
                    Case{"HelpAfterEndOfOptions",
                         true,
                         {"--", "--help"},
                         2,
                         "",
                         "Prog: unexpected argument '--help'\n" + UsageLines},
                    Case{"EndOfOptionsAlone", true, {"--"}, std::nullopt, "", ""},
                    Case{"QtOptionWithValue", true, {"-platform", "offscreen"}, std::nullopt, "", ""},
                    Case{"QtOptionWithTwoDashes", true, {"--platform", "offscreen", "-reverse"}, std::nullopt, "", ""},
                    Case{"QtOptionValueLooksLikeHelp", true, {"-qwindowtitle", "--help"}, std::nullopt, "", ""},
                    Case{"QtOptionJoinedValue", true, {"-style=fusion", "--stylesheet=a.qss"}, std::nullopt, "", ""},
                    Case{"QtOptionMissingValue",
                         true,
                         {"-platform"},
                         2,
                         "",
                         "Prog: option '-platform' needs a value\n" + UsageLines},
                    Case{"QtOptionJoinedWhereQtTakesNone",
                         true,
                         {"-platform=xcb"},
                         2,
                         "",
                         "Prog: unknown option '-platform=xcb'\n" + UsageLines},
                    Case{"QtOptionOfAProgramWithoutQt",
                         false,
                         {"-platform", "offscreen"},
                         2,
                         "",
                         "Prog: unknown option '-platform'\n" + UsageLines},
                    Case{"HelpAfterQtOption", true, {"-reverse", "--help"}, 0, HelpText, ""},
                    Case{"UnknownSingleDash", true, {"-x"}, 2, "", "Prog: unknown option '-x'\n" + UsageLines}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ProgramCommandLineOutput, RefusedAsTheTableRefuses)
{
    const ProgramCommandLine commandLine("Prog", "[--help | --version]", HelpText);
    Captured err;
    EXPECT_EQ(commandLine.Refuse("no --log FILE", err.File()), ProgramCommandLine::WrongUsage);
    EXPECT_EQ(err.Text(), "Prog: no --log FILE\n" + UsageLines);
}

TEST(ProgramCommandLineOutput, HelpThatCannotBeWrittenFails)
{
    const ProgramCommandLine commandLine("Prog", "", HelpText);
    const char* argv[] = {"Prog", "--help", nullptr};
    // Standard output on a full disk.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(commandLine.Answer(2, argv, full, stderr), ProgramCommandLine::PrintFailed);
    std::fclose(full);
}

}  // namespace
