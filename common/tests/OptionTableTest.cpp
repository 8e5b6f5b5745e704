/*
 * Pins down how OptionTable reads a command line: which words become options, values and operands,
 * which fault is reported, and when help or the version wins. Most checks are rows of one
 * parameterized test, each parsed and then flattened by Shown to a short text that is compared
 * with the expected one. Two plain tests cover what that text cannot show: looking values up by
 * name, and skipping the program's name in argv.
 */
#include "OptionTable.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// A program with a value, a repeatable value, a flag and one operand. The
// rows are out of any order on purpose: the table finds them by name.
constexpr std::array Rows = {
    OptionTable::Option{"json"},
    OptionTable::Option{"log", true, true},
    OptionTable::Option{"listen", true},
};

using Asked = OptionTable::Asked;

// One command line and what must come of it. GoogleTest makes name part of the test's name, so it
// has to be unique among the rows and hold only letters, digits and underscores.
struct Case {
    const char* name;
    // Without the program's name. The views point at string literals, which last as long as the
    // program, so rows may be copied freely.
    std::vector<std::string_view> words;
    // What comes out, written as one text: "help", "version", "wrong: ...",
    // or the options given and the operands, "--log=a --json | file".
    std::string outcome;
    // True parses as a window program does, with Qt's own options let through.
    bool qtOptions = false;
};

// Flattens an outcome so that a failed comparison prints something readable. Each option is
// followed by a space, then comes the bar, then each operand after a space: "--json f" gives
// "--json | f", and an empty line gives "|". An empty value is shown like a flag, so "--log="
// comes out as "--log |".
std::string Shown(const OptionTable::Outcome& outcome)
{
    if (const auto* asked = std::get_if<Asked>(&outcome))
        return *asked == Asked::Help ? "help" : "version";
    if (const auto* problem = std::get_if<std::string>(&outcome))
        return "wrong: " + *problem;
    // Neither a request nor a fault, so the outcome holds words; std::get would throw, and fail
    // the test, on anything else.
    const auto& words = std::get<OptionTable::Words>(outcome);
    std::string shown;
    for (const OptionTable::Given& given : words.options)
        shown += "--" + std::string(given.name) + (given.value.empty() ? "" : "=" + given.value) + " ";
    shown += "|";
    for (const std::string& operand : words.operands)
        shown += " " + operand;
    return shown;
}

class OptionTableTest : public testing::TestWithParam<Case> {};

TEST_P(OptionTableTest, ReadsTheLine)
{
    const Case& c = GetParam();
    // The 1 is the number of operands allowed, so in "a b" it is 'b' that is refused. The empty
    // span means that no Qt options are known.
    const OptionTable table(
        {Rows, 1, c.qtOptions ? OptionTable::QtOptions() : std::span<const OptionTable::PassedOption>{}});
    EXPECT_EQ(Shown(table.Parse(c.words)), c.outcome);
}

// Three rules explain most rows. A word taken as a value is not looked at again, so "--listen
// --help" gives listen the value "--help" and prints no help. A fault does not end the search for
// help or the version: "a b --version" has an operand too many and still answers "version". After
// "--" every word is an operand, so "--help" there counts against the limit. A joined value starts
// after the first '=', so "--log=a=b" holds "a=b". Qt's options leave no trace in the outcome,
// which is why those rows expect a bare "|".
INSTANTIATE_TEST_SUITE_P(
    Lines, OptionTableTest,
    testing::Values(Case{"Nothing", {}, "|"}, Case{"ValueAsNextWord", {"--listen", "a:1"}, "--listen=a:1 |"},
                    Case{"ValueJoined", {"--listen=a:1"}, "--listen=a:1 |"},
                    Case{"EmptyJoinedValueIsAValue", {"--log="}, "--log |"},
                    Case{"ValueThatLooksLikeAnOption", {"--log", "--help"}, "--log=--help |"},
                    Case{"ValueHoldingEquals", {"--log=a=b"}, "--log=a=b |"},
                    Case{"InTheOrderGiven", {"f", "--log", "b", "--json", "--log=a"}, "--log=b --json --log=a | f"},
                    Case{"Flag", {"--json"}, "--json |"}, Case{"Dash", {"-"}, "| -"},
                    Case{"Unknown", {"--colour", "red"}, "wrong: unknown option '--colour'"},
                    Case{"UnknownWithValue", {"--colour=red"}, "wrong: unknown option '--colour=red'"},
                    Case{"UnknownSingleDash", {"-log", "a"}, "wrong: unknown option '-log'"},
                    Case{"UnknownLetters", {"-hx"}, "wrong: unknown option '-hx'"},
                    Case{"PrefixIsNoName", {"--lis", "a:1"}, "wrong: unknown option '--lis'"},
                    Case{"MissingValue", {"--listen"}, "wrong: option '--listen' needs a value"},
                    Case{"ValueToAFlag", {"--json=yes"}, "wrong: option '--json' takes no value"},
                    Case{"ValueToHelp", {"--help=yes"}, "wrong: option '--help' takes no value"},
                    Case{"ValueToVersion", {"--version="}, "wrong: option '--version' takes no value"},
                    Case{"Repeated", {"--listen", "a:1", "--listen=a:2"}, "wrong: option '--listen' given twice"},
                    Case{"RepeatedFlag", {"--json", "--json"}, "wrong: option '--json' given twice"},
                    Case{"OperandTooMany", {"a", "b"}, "wrong: unexpected argument 'b'"},
                    Case{"FirstFaultIsTold", {"--colour", "--listen"}, "wrong: unknown option '--colour'"},
                    Case{"EndOfOptions", {"--", "--json"}, "| --json"}, Case{"EndOfOptionsAlone", {"--"}, "|"},
                    Case{"OptionsBeforeEndOfOptions", {"--json", "--", "-"}, "--json | -"},
                    Case{"EndOfOptionsTwice", {"--", "--", "--"}, "wrong: unexpected argument '--'"},
                    // -h, --help and --version anywhere, before or after a fault; the
                    // first of them counts.
                    Case{"Help", {"--help"}, "help"}, Case{"ShortHelp", {"-h"}, "help"},
                    Case{"Version", {"--version"}, "version"}, Case{"HelpAtTheEnd", {"--json", "f", "--help"}, "help"},
                    Case{"HelpInTheMiddle", {"--log", "a", "-h", "--json"}, "help"},
                    Case{"HelpAfterAFault", {"--colour", "--help"}, "help"},
                    Case{"HelpBeforeAMissingValue", {"--json=1", "-h", "--listen"}, "help"},
                    Case{"VersionAfterAFault", {"a", "b", "--version"}, "version"},
                    Case{"FirstOfHelpAndVersion", {"--version", "--help"}, "version"},
                    Case{"HelpBeforeVersion", {"-h", "--version"}, "help"},
                    Case{"HelpAsAValue", {"--listen", "--help"}, "--listen=--help |"},
                    Case{"HelpAfterEndOfOptions", {"--", "--help"}, "| --help"},
                    Case{"HelpAsAnOperandTooMany", {"a", "--", "--help"}, "wrong: unexpected argument '--help'"},
                    // Qt's options pass, with their values, for a window program only.
                    Case{"QtOption", {"-platform", "offscreen", "--reverse"}, "|", true},
                    Case{"QtOptionValueLooksLikeHelp", {"-qwindowtitle", "--help"}, "|", true},
                    Case{"QtJoinedValue", {"-style=fusion", "--stylesheet=a.qss"}, "|", true},
                    Case{"QtOptionMissingValue", {"-platform"}, "wrong: option '-platform' needs a value", true},
                    Case{"QtJoinedWhereQtTakesNone", {"-platform=xcb"}, "wrong: unknown option '-platform=xcb'", true},
                    Case{"QtOptionWithoutQt", {"-platform", "offscreen"}, "wrong: unknown option '-platform'"},
                    Case{"TableBeforeQt", {"--json", "-reverse", "f"}, "--json | f", true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Values keeps the order of the line and mixes both spellings: "--log b" and "--log=a" give b,
// then a. An option that was not given has no value at all, which is different from an empty one.
TEST(OptionTableWords, ValuesByName)
{
    const OptionTable table({Rows, 0, {}});
    // The vector of views is gone after this statement, but the literals it pointed at are not, so
    // the words can still be read below.
    const auto outcome = table.Parse(std::vector<std::string_view>{"--log", "b", "--listen=x:1", "--log=a"});
    const auto& words = std::get<OptionTable::Words>(outcome);
    EXPECT_TRUE(words.Has("log"));
    EXPECT_FALSE(words.Has("json"));
    EXPECT_EQ(words.Value("listen"), "x:1");
    EXPECT_EQ(words.Value("json"), std::nullopt);
    EXPECT_EQ(words.Values("log"), (std::vector<std::string>{"b", "a"}));
}

// The first entry must be skipped: read as a word, "/usr/bin/prog" would use up the one operand
// allowed and "file" would be refused.
TEST(OptionTableWords, FromArgvWithoutTheProgramName)
{
    const OptionTable table({Rows, 1, {}});
    const char* argv[] = {"/usr/bin/prog", "--json", "file", nullptr};
    // 3 counts the program's name and the two words, not the closing null pointer.
    EXPECT_EQ(Shown(table.Parse(3, argv)), "--json | file");
}

}  // namespace
