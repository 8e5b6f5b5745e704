#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = CommandLineRequest::Kind;

struct RunCase {
    const char* name;
    QStringList arguments;
    CliOptions expected;
};

class CommandLineRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(CommandLineRunTest, ReadsTheOptions)
{
    const auto parsed = CommandLine::Parse(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineRequest>(parsed)) << std::get<UsageError>(parsed).text.toStdString();
    const CommandLineRequest& request = std::get<CommandLineRequest>(parsed);
    EXPECT_EQ(request.kind, Kind::Run);
    const CliOptions& got = request.options;
    const CliOptions& want = GetParam().expected;
    EXPECT_EQ(got.command, want.command);
    EXPECT_EQ(got.port, want.port);
    EXPECT_EQ(got.th, want.th);
    EXPECT_EQ(got.tl, want.tl);
    EXPECT_EQ(got.log, want.log);
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.yes, want.yes);
    EXPECT_EQ(got.json, want.json);
}

CliOptions Options(CliCommand command, int port = 0)
{
    CliOptions options;
    options.command = command;
    options.port = port;
    return options;
}

CliOptions Program(uint8_t th, uint8_t tl, bool yes = false)
{
    CliOptions options = Options(CliCommand::Program, 1);
    options.th = th;
    options.tl = tl;
    options.yes = yes;
    return options;
}

CliOptions Measure(uint32_t count, std::optional<QString> log, bool json)
{
    CliOptions options = Options(CliCommand::Measure, 2);
    options.count = count;
    options.log = std::move(log);
    options.json = json;
    return options;
}

CliOptions Json(CliOptions options)
{
    options.json = true;
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineRunTest,
    ::testing::Values(
        RunCase{"Ports", {"ports"}, Options(CliCommand::Ports)},
        RunCase{"PortsJson", {"ports", "--json"}, Json(Options(CliCommand::Ports))},
        RunCase{"EndOfOptions", {"ports", "--json", "--"}, Json(Options(CliCommand::Ports))},
        RunCase{"Read", {"read", "--port", "COM2"}, Options(CliCommand::Read, 2)},
        RunCase{"PortWithEqualsAnyCase", {"read", "--port=com4"}, Options(CliCommand::Read, 4)},
        RunCase{"OneWire",
                {"one-wire", "--yes", "--port", "COM3"},
                [] {
                    CliOptions o = Options(CliCommand::OneWire, 3);
                    o.yes = true;
                    return o;
                }()},
        // Values as the window's fields take them: the decimal field's
        // syntax, or the hexadecimal field's for a value ending in H.
        RunCase{"Decimal", {"program", "--port", "COM1", "--th", "25", "--tl", "-10"}, Program(25, 0xF6)},
        RunCase{"DecimalLimits", {"program", "--port", "COM1", "--th", "+127", "--tl", "-128"}, Program(127, 0x80)},
        RunCase{"DollarAndZeroX", {"program", "--port", "COM1", "--th", "$7F", "--tl", "0x10"}, Program(0x7F, 0x10)},
        RunCase{"HexSuffix", {"program", "--port", "COM1", "--th", "F6H", "--tl=19h"}, Program(0xF6, 0x19)},
        RunCase{
            "OneHexDigit", {"program", "--port", "COM1", "--th", "7H", "--tl", "FFH", "--yes"}, Program(7, 0xFF, true)},
        RunCase{"MeasureForever", {"measure", "--port", "COM2"}, Measure(0, std::nullopt, false)},
        RunCase{"MeasureAll",
                {"measure", "--count", "3", "--log", "room.txt", "--port", "COM2", "--json"},
                Measure(3, QStringLiteral("room.txt"), true)},
        RunCase{"MeasureLargestCount",
                {"measure", "--port=COM2", "--count=1000000000", "--log=-"},
                Measure(CommandLine::MaxCount, QStringLiteral("-"), false)}),
    [](const auto& info) { return std::string(info.param.name); });

struct HelpCase {
    const char* name;
    QStringList arguments;
    Kind kind;
    std::optional<CliCommand> topic;
};

class CommandLineHelpTest : public ::testing::TestWithParam<HelpCase> {};

TEST_P(CommandLineHelpTest, AsksForTheText)
{
    const auto parsed = CommandLine::Parse(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineRequest>(parsed)) << std::get<UsageError>(parsed).text.toStdString();
    const CommandLineRequest& request = std::get<CommandLineRequest>(parsed);
    EXPECT_EQ(request.kind, GetParam().kind);
    if (GetParam().kind == Kind::Help) {
        EXPECT_EQ(request.topic, GetParam().topic);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineHelpTest,
    ::testing::Values(
        HelpCase{"Overview", {"--help"}, Kind::Help, std::nullopt},
        HelpCase{"ShortOverview", {"-h", "read"}, Kind::Help, std::nullopt},
        HelpCase{"Version", {"--version"}, Kind::Version, std::nullopt},
        HelpCase{"Ports", {"ports", "--help"}, Kind::Help, CliCommand::Ports},
        HelpCase{"Read", {"read", "-h"}, Kind::Help, CliCommand::Read},
        HelpCase{"Program", {"program", "--help"}, Kind::Help, CliCommand::Program},
        HelpCase{"OneWire", {"one-wire", "--help"}, Kind::Help, CliCommand::OneWire},
        HelpCase{"Measure", {"measure", "--help"}, Kind::Help, CliCommand::Measure},
        HelpCase{"CommandVersion", {"measure", "--version"}, Kind::Version, std::nullopt},
        // Help wins over whatever else is wrong on the line.
        HelpCase{"OverAnError", {"read", "--bogus", "--port", "COM9", "--help"}, Kind::Help, CliCommand::Read},
        HelpCase{"OverAMissingPort", {"program", "--th", "500", "--version"}, Kind::Version, std::nullopt},
        HelpCase{"OverAnUnknownCommand", {"Read", "--help"}, Kind::Help, std::nullopt},
        HelpCase{"OverAValueGivenToAFlag", {"ports", "--json=1", "-h"}, Kind::Help, CliCommand::Ports}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    QStringList arguments;
    QString text;
    std::optional<CliCommand> command;
};

class CommandLineErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CommandLineErrorTest, SaysWhatIsWrong)
{
    const auto parsed = CommandLine::Parse(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    const UsageError& error = std::get<UsageError>(parsed);
    EXPECT_EQ(error.text, GetParam().text);
    EXPECT_EQ(error.command, GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineErrorTest,
    ::testing::Values(
        ErrorCase{"Nothing", {}, "no command given", std::nullopt},
        ErrorCase{"UnknownCommand", {"Read"}, "unknown command 'Read'", std::nullopt},
        ErrorCase{"OptionBeforeCommand", {"--json", "ports"}, "unknown option '--json'", std::nullopt},
        ErrorCase{"NoPort", {"read"}, "--port is required", CliCommand::Read},
        ErrorCase{"PortOutOfRange",
                  {"read", "--port", "COM5"},
                  "--port takes COM1, COM2, COM3 or COM4, not \"COM5\"",
                  CliCommand::Read},
        ErrorCase{"PortName",
                  {"measure", "--port", "/dev/ttyS0"},
                  "--port takes COM1, COM2, COM3 or COM4, not \"/dev/ttyS0\"",
                  CliCommand::Measure},
        ErrorCase{"PortWithoutValue", {"read", "--port"}, "option '--port' needs a value", CliCommand::Read},
        ErrorCase{
            "PortTwice", {"read", "--port", "COM1", "--port=COM2"}, "option '--port' given twice", CliCommand::Read},
        ErrorCase{
            "OptionOfAnother", {"read", "--port", "COM1", "--th", "5"}, "unknown option '--th'", CliCommand::Read},
        ErrorCase{"ValueForAFlag", {"ports", "--json=yes"}, "option '--json' takes no value", CliCommand::Ports},
        ErrorCase{"StrayArgument", {"ports", "COM1"}, "unexpected argument 'COM1'", CliCommand::Ports},
        ErrorCase{"Letters", {"ports", "-jx"}, "unknown option '-jx'", CliCommand::Ports},
        ErrorCase{"AfterEndOfOptions", {"ports", "--", "--json"}, "unexpected argument '--json'", CliCommand::Ports},
        ErrorCase{
            "HelpAfterEndOfOptions", {"ports", "--", "--help"}, "unexpected argument '--help'", CliCommand::Ports},
        ErrorCase{"EndOfOptionsFirst", {"--"}, "no command given", std::nullopt},
        ErrorCase{"Dash", {"-"}, "unknown command '-'", std::nullopt},
        ErrorCase{"ThresholdsMissing",
                  {"program", "--port", "COM1", "--th", "5"},
                  "--th and --tl are required",
                  CliCommand::Program},
        // The window's own messages for a refused field.
        ErrorCase{"DecimalOutOfRange",
                  {"program", "--port", "COM1", "--th", "128", "--tl", "0"},
                  "--th \"128\": Value must be between -128 and +127",
                  CliCommand::Program},
        ErrorCase{"DollarOutOfRange",
                  {"program", "--port", "COM1", "--th", "0", "--tl", "$80"},
                  "--tl \"$80\": Value must be between -128 and +127",
                  CliCommand::Program},
        ErrorCase{"HexWithoutSuffixIsDecimal",
                  {"program", "--port", "COM1", "--th", "7F", "--tl", "0"},
                  "--th \"7F\": Value must be between -128 and +127",
                  CliCommand::Program},
        ErrorCase{"BadHex",
                  {"program", "--port", "COM1", "--th", "1FFH", "--tl", "0"},
                  "--th \"1FFH\": Invalid HEX value !",
                  CliCommand::Program},
        ErrorCase{"HexDigitMissing",
                  {"program", "--port", "COM1", "--th", "0", "--tl", "GH"},
                  "--tl \"GH\": Invalid HEX value !",
                  CliCommand::Program},
        ErrorCase{"EmptyLog", {"measure", "--port", "COM1", "--log="}, "--log needs a file name", CliCommand::Measure},
        ErrorCase{"ZeroCount",
                  {"measure", "--port", "COM1", "--count", "0"},
                  "--count takes a whole number from 1 to 1000000000, not \"0\"",
                  CliCommand::Measure},
        ErrorCase{"SignedCount",
                  {"measure", "--port", "COM1", "--count", "+3"},
                  "--count takes a whole number from 1 to 1000000000, not \"+3\"",
                  CliCommand::Measure},
        ErrorCase{"HugeCount",
                  {"measure", "--port", "COM1", "--count", "99999999999"},
                  "--count takes a whole number from 1 to 1000000000, not \"99999999999\"",
                  CliCommand::Measure},
        // The first fault is told, not the last.
        ErrorCase{"FirstFault",
                  {"program", "--port", "COM7", "--th", "999", "--tl", "0"},
                  "--port takes COM1, COM2, COM3 or COM4, not \"COM7\"",
                  CliCommand::Program}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLinePort, OnlyTheFourPortsInEitherCase)
{
    for (const char* text : {"COM1", "com2", "Com3", "cOM4"})
        EXPECT_TRUE(CommandLine::ParsePort(QString::fromLatin1(text)).has_value()) << text;
    for (const char* text : {"COM0", "COM5", "COM", "COM10", "COM1 ", " COM1", "LPT1", ""})
        EXPECT_FALSE(CommandLine::ParsePort(QString::fromLatin1(text)).has_value()) << text;
}

}  // namespace
