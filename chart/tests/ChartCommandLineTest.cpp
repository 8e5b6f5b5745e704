#include "ChartCommandLine.h"
#include "CivilCalendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr int64_t k14March2005 = 12856 * civil::SecondsPerDay;

struct CommandCase {
    const char* name;
    QStringList arguments;
    std::optional<ChartRequest::Mode> mode;  // nothing: a usage error
    const char* problem = "";                // part of the usage error
};

const CommandCase CommandCases[] = {
    {"Nothing", {}, ChartRequest::Mode::Window},
    {"LogFile", {"log.txt"}, ChartRequest::Mode::Window},
    {"Help", {"--help"}, ChartRequest::Mode::Help},
    {"ShortHelp", {"-h"}, ChartRequest::Mode::Help},
    {"HelpBeforeAnError", {"--bogus", "--help"}, std::nullopt, "unknown option --bogus"},
    {"Version", {"--version"}, ChartRequest::Mode::Version},
    {"Export", {"--export", "a.png"}, ChartRequest::Mode::Export},
    {"ExportJoined", {"--export=a.SVG", "--log=x.txt"}, ChartRequest::Mode::Export},
    {"ExportAll",
     {"--export", "a.png", "--from", "14.03.2005", "--to", "15.03.2005 12:00", "--log", "l.txt", "--size", "800x400"},
     ChartRequest::Mode::Export},
    {"UnknownOption", {"--colour"}, std::nullopt, "unknown option --colour"},
    {"MissingValue", {"--export"}, std::nullopt, "--export needs a value"},
    {"Twice", {"--from", "14.03.2005", "--from", "15.03.2005"}, std::nullopt, "--from given twice"},
    {"WrongSuffix", {"--export", "a.jpg"}, std::nullopt, "neither .png nor .svg"},
    {"BadDate", {"--export", "a.png", "--from", "14/03/2005"}, std::nullopt, "--from: \"14/03/2005\" is no date"},
    {"FromAfterTo", {"--from", "15.03.2005", "--to", "14.03.2005"}, std::nullopt, "--from is not before --to"},
    {"SameDayIsADay", {"--from", "14.03.2005", "--to", "14.03.2005"}, ChartRequest::Mode::Window},
    {"SmallSize", {"--export", "a.png", "--size", "100x100"}, std::nullopt, "--size"},
    {"HugeSize", {"--export", "a.png", "--size", "20000x600"}, std::nullopt, "--size"},
    {"SizeWithoutExport", {"--size", "800x600"}, std::nullopt, "--size is for --export"},
    {"TwoLogs", {"a.txt", "b.txt"}, std::nullopt, "more than one log file"},
    {"LogTwoWays", {"--log", "a.txt", "b.txt"}, std::nullopt, "both"},
    {"ExportWithBareFile", {"--export", "a.png", "b.txt"}, std::nullopt, "--log"},
    {"DashFileAfterEnd", {"--", "--odd-name.txt"}, ChartRequest::Mode::Window},
};

class ChartCommandLineTest : public testing::TestWithParam<CommandCase> {};

TEST_P(ChartCommandLineTest, ModeOrUsageError)
{
    const auto parsed = ChartCommandLine::Parse(GetParam().arguments);
    if (GetParam().mode) {
        ASSERT_TRUE(std::holds_alternative<ChartRequest>(parsed)) << std::get<QString>(parsed).toStdString();
        EXPECT_EQ(std::get<ChartRequest>(parsed).mode, *GetParam().mode);
    } else {
        ASSERT_TRUE(std::holds_alternative<QString>(parsed));
        EXPECT_TRUE(std::get<QString>(parsed).contains(QString::fromUtf8(GetParam().problem)))
            << std::get<QString>(parsed).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, ChartCommandLineTest, testing::ValuesIn(CommandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(ChartCommandLineValues, ExportRequestCarriesEverything)
{
    const auto parsed = ChartCommandLine::Parse({"--export", "a.png", "--from", "14.03.2005", "--to",
                                                 "2005-03-15T12:00", "--log", "l.txt", "--size", "800x400"});
    ASSERT_TRUE(std::holds_alternative<ChartRequest>(parsed));
    const ChartRequest& request = std::get<ChartRequest>(parsed);
    EXPECT_EQ(request.exportFile, QStringLiteral("a.png"));
    EXPECT_EQ(request.logFile, QStringLiteral("l.txt"));
    EXPECT_EQ(request.size, QSize(800, 400));
    ASSERT_TRUE(request.from && request.to);
    EXPECT_EQ(request.from->localSeconds, k14March2005);
    EXPECT_EQ(request.to->localSeconds, k14March2005 + civil::SecondsPerDay + 12 * 3600);
}

TEST(ChartCommandLineValues, DefaultsAndTheLogAsAFileName)
{
    const auto parsed = ChartCommandLine::Parse({"--export", "a.svg"});
    ASSERT_TRUE(std::holds_alternative<ChartRequest>(parsed));
    EXPECT_EQ(std::get<ChartRequest>(parsed).size,
              QSize(ChartCommandLine::DefaultWidth, ChartCommandLine::DefaultHeight));
    EXPECT_TRUE(std::get<ChartRequest>(parsed).logFile.isEmpty());
    const auto window = ChartCommandLine::Parse({"--", "-log.txt"});
    ASSERT_TRUE(std::holds_alternative<ChartRequest>(window));
    EXPECT_EQ(std::get<ChartRequest>(window).logFile, QStringLiteral("-log.txt"));
}

}  // namespace
