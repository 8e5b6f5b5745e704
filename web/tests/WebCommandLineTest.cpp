/*
 * Checks how command lines become a WebRequest or a refusal. Each row of a table goes through the
 * option table and then WebCommandLine::Parse, as a test of its own; the outcome must be the exact
 * refusal text or the expected address, port and logs.
 */
#include "WebCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The defaults stand for options left out, so a row names only what it changes. In a row with a
// problem the later fields are not looked at.
struct CommandCase {
    const char* name;
    std::vector<std::string_view> arguments;
    std::string problem;  // empty: taken
    std::string address = "127.0.0.1";
    int port = WebCommandLine::DefaultPort;
    std::vector<std::string> logs = {};
};

// The line as the program reads it: through the table, then the core.
std::variant<WebRequest, std::string> Parse(const std::vector<std::string_view>& arguments)
{
    // A fault found by the table is handed on as it is, so a test can't tell which of the two
    // steps refused.
    const auto outcome = OptionTable(WebCommandLine::Syntax()).Parse(arguments);
    if (const auto* problem = std::get_if<std::string>(&outcome)) {
        return *problem;
    }
    return WebCommandLine::Parse(std::get<OptionTable::Words>(outcome));
}

const CommandCase CommandCases[] = {
    {"Nothing", {}, ""},
    {"ValueApart", {"--listen", "0.0.0.0:80", "--log", "a.txt"}, "", "0.0.0.0", 80, {"a.txt"}},
    {"ValueJoined",
     {"--listen=[::1]:8081", "--log=/var/lib/tervalo/История.txt"},
     "",
     "::1",
     8081,
     {"/var/lib/tervalo/История.txt"}},
    {"TwoLogs", {"--log", "a.txt", "--log=b.txt"}, "", "127.0.0.1", 8080, {"a.txt", "b.txt"}},
    {"Unknown", {"--colour", "red"}, "unknown option '--colour'"},
    {"UnknownSingleDash", {"-log", "a.txt"}, "unknown option '-log'"},
    {"FlagWithValue", {"--help=yes"}, "option '--help' takes no value"},
    {"Positional", {"a.txt"}, "unexpected argument 'a.txt'"},
    {"NoValue", {"--log"}, "option '--log' needs a value"},
    {"EmptyLog", {"--log="}, "option '--log' needs a file name"},
    {"ListenTwice", {"--listen", "127.0.0.1:1", "--listen=127.0.0.1:2"}, "option '--listen' given twice"},
    {"NoPort", {"--listen", "127.0.0.1"}, "'127.0.0.1' is no ADDR:PORT (127.0.0.1:8080, [::1]:8080)"},
    {"PortTooLarge", {"--listen=127.0.0.1:65536"}, "'127.0.0.1:65536' is no ADDR:PORT (127.0.0.1:8080, [::1]:8080)"},
};

class WebCommandLineTest : public testing::TestWithParam<CommandCase> {};

TEST_P(WebCommandLineTest, ReadsEachOptionEitherWay)
{
    const CommandCase& c = GetParam();
    const auto parsed = Parse(c.arguments);
    if (!c.problem.empty()) {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), c.problem);
        return;
    }
    // The message is evaluated only when the check fails, which is when the variant holds the
    // string.
    ASSERT_TRUE(std::holds_alternative<WebRequest>(parsed)) << std::get<std::string>(parsed);
    const WebRequest& request = std::get<WebRequest>(parsed);
    EXPECT_EQ(request.address, c.address);
    EXPECT_EQ(request.port, c.port);
    EXPECT_EQ(request.logs, c.logs);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Commands, WebCommandLineTest, testing::ValuesIn(CommandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

}  // namespace
