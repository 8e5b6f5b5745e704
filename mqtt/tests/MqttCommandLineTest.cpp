/*
 * Checks which argument lists become an MqttRequest, which ask for help or the version, and which
 * are refused and with what words. Every test goes through the local Parse, which runs the option
 * table, hands its words to the core and folds both results into one variant. A test first asserts
 * which alternative came back and then reads it. The refusals are a table of argument lists, each
 * with a fragment its message must contain.
 */
#include "MqttCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Asked = OptionTable::Asked;

// The line as the program reads it: through the table, then the core.
std::variant<MqttRequest, std::string, Asked> Parse(std::vector<std::string_view> arguments)
{
    const auto outcome = OptionTable(MqttCommandLine::Syntax()).Parse(arguments);
    // A request for help or the version returns before the core sees any words, so the core cannot
    // complain of a missing --log or --broker first.
    if (const auto* asked = std::get_if<Asked>(&outcome)) {
        return *asked;
    }
    if (const auto* problem = std::get_if<std::string>(&outcome)) {
        return *problem;
    }
    // Only the words are left here, as the other two outcomes have returned. The result is not
    // const, so that it can be moved out below.
    auto parsed = MqttCommandLine::Parse(std::get<OptionTable::Words>(outcome));
    if (auto* problem = std::get_if<std::string>(&parsed)) {
        // A dereferenced pointer is an lvalue, so without the move the message would be copied out
        // of the local variant.
        return std::move(*problem);
    }
    return std::get<MqttRequest>(std::move(parsed));
}

TEST(MqttCommandLine, AllOptions)
{
    const auto parsed =
        Parse({"--log", "room.txt", "--broker=mqtts://b:8884", "--name", "room", "--username", "u", "--password-file",
               "/p", "--cafile=/ca.pem", "--topic-prefix", "home/t", "--discovery-prefix", "ha", "--no-discovery"});
    // The streamed get runs only when the assertion fails. On success it would throw, as the
    // variant then holds a request.
    ASSERT_TRUE(std::holds_alternative<MqttRequest>(parsed)) << std::get<std::string>(parsed);
    const MqttRequest& request = std::get<MqttRequest>(parsed);
    EXPECT_EQ(request.logFile, "room.txt");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(request.broker, (BrokerAddress{true, "b", 8884}));
    EXPECT_EQ(request.name, "room");
    EXPECT_EQ(request.username, "u");
    EXPECT_EQ(request.passwordFile, "/p");
    EXPECT_EQ(request.caFile, "/ca.pem");
    EXPECT_EQ(request.topicPrefix, "home/t");
    EXPECT_EQ(request.discoveryPrefix, "ha");
    EXPECT_FALSE(request.discovery);
}

TEST(MqttCommandLine, Defaults)
{
    const auto parsed = Parse({"--log", "l", "--broker", "mqtt://b"});
    ASSERT_TRUE(std::holds_alternative<MqttRequest>(parsed));
    const MqttRequest& request = std::get<MqttRequest>(parsed);
    EXPECT_EQ(request.topicPrefix, "tervalo");
    EXPECT_EQ(request.discoveryPrefix, "homeassistant");
    EXPECT_TRUE(request.discovery);
    EXPECT_FALSE(request.removeDiscovery);
    EXPECT_FALSE(request.name || request.username || request.caFile);
}

// Either way of giving a value, as tervalo-cli and tervalo-chart take them,
// with a log's name in any script.
TEST(MqttCommandLine, ValuesJoinedOrApart)
{
    const auto joined = Parse({"--log=/var/lib/tervalo/История.txt", "--broker=mqtt://b", "--name=room"});
    const auto apart = Parse({"--log", "/var/lib/tervalo/История.txt", "--broker", "mqtt://b", "--name", "room"});
    ASSERT_TRUE(std::holds_alternative<MqttRequest>(joined)) << std::get<std::string>(joined);
    ASSERT_TRUE(std::holds_alternative<MqttRequest>(apart));
    EXPECT_EQ(std::get<MqttRequest>(joined).logFile, "/var/lib/tervalo/История.txt");
    EXPECT_EQ(std::get<MqttRequest>(apart).logFile, "/var/lib/tervalo/История.txt");
    EXPECT_EQ(std::get<MqttRequest>(joined).name, "room");
}

TEST(MqttCommandLine, HelpAndVersionWhateverElseIsMissing)
{
    for (const std::string_view help : {"--help", "-h"}) {
        // Three things are wrong besides: the name has a slash, --bogus is unknown, and --log and
        // --broker are missing. Help stands last and still wins, so the table cannot stop at the
        // first bad option.
        const auto parsed = Parse({"--name", "a/b", "--bogus", help});
        ASSERT_TRUE(std::holds_alternative<Asked>(parsed));
        EXPECT_EQ(std::get<Asked>(parsed), Asked::Help);
    }
    const auto version = Parse({"--version"});
    ASSERT_TRUE(std::holds_alternative<Asked>(version));
    EXPECT_EQ(std::get<Asked>(version), Asked::Version);
}

struct WrongCase {
    // The views point at string literals, which live as long as the program, so the table can keep
    // them.
    std::vector<std::string_view> arguments;
    // Looked for anywhere in the message, so the wording around it may change without breaking the
    // case.
    const char* complaint;
};

// Each row has one fault, so its fragment can only come from that. After "--" even --name is a
// plain argument, and so is a lone "-". An unknown option is quoted with its value, as
// '--bogus=1', but a known one without it, as '--help'.
const WrongCase WrongCases[] = {
    {{"--broker", "mqtt://b"}, "no --log"},
    {{"--log", "l"}, "no --broker"},
    {{"--log", "l", "--broker", "b"}, "is not mqtt://"},
    {{"--log", "l", "--broker"}, "needs a value"},
    {{"--log=", "--broker", "mqtt://b"}, "needs a value"},
    {{"--log", "l", "--broker", "mqtt://b", "--password", "x"}, "unknown option '--password'"},
    {{"--log", "l", "--broker", "mqtt://b", "extra"}, "unexpected argument 'extra'"},
    {{"--log", "l", "--broker", "mqtt://b", "--name", "a/b"}, "name 'a/b'"},
    {{"--log", "l", "--broker", "mqtt://b", "--topic-prefix", "a/#"}, "prefix 'a/#'"},
    {{"--log", "l", "--broker", "mqtt://b", "--password-file", "p"}, "without --username"},
    {{"--log", "l", "--broker", "mqtt://b", "--cafile", "c"}, "not mqtts://"},
    {{"--log", "l", "--broker", "mqtt://b", "--no-discovery=1"}, "takes no value"},
    {{"--log", "l", "--broker", "mqtt://b", "--no-discovery", "--remove-discovery"}, "with --no-discovery"},
    {{"--log", "l", "--broker", "mqtt://b", "--bogus=1"}, "unknown option '--bogus=1'"},
    {{"--log", "l", "--broker", "mqtt://b", "-x"}, "unknown option '-x'"},
    {{"--log", "l", "--broker", "mqtt://b", "--help=1"}, "option '--help' takes no value"},
    {{"--log", "l", "--broker", "mqtt://b", "--", "--name"}, "unexpected argument '--name'"},
    {{"--log", "l", "--broker", "mqtt://b", "-"}, "unexpected argument '-'"},
    {{"--log", "l", "--broker", "mqtt://b", "--name", "a", "--name=b"}, "option '--name' given twice"},
    {{"--log", "l", "--broker="}, "option '--broker' needs a value"},
};

class MqttCommandLineWrong : public testing::TestWithParam<WrongCase> {};

TEST_P(MqttCommandLineWrong, SaysWhat)
{
    const auto parsed = Parse(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_NE(std::get<std::string>(parsed).find(GetParam().complaint), std::string::npos)
        << std::get<std::string>(parsed);
}

// The rows get no names, so tests are numbered from 0 in table order: SaysWhat/3 is --broker
// without a value. A row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Arguments, MqttCommandLineWrong, testing::ValuesIn(WrongCases));

}  // namespace
