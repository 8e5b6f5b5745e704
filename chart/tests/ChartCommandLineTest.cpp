/*
 * Runs argument lists through the option table and then ChartCommandLine::Parse, and checks what
 * comes out. The Parse helper folds both stages into one variant: a request, or a text that is an
 * error, "help" or "version". A table of cases feeds one parameterized test, which checks the
 * request's mode or a part of the text. Two further tests look at the values inside a request:
 * file names, size and times.
 */
#include "ChartCommandLine.h"
#include "CivilCalendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Counted in days from 1 January 1970: 12784 to the start of 2005, then 31 + 28 + 13.
constexpr int64_t k14March2005 = 12856 * civil::SecondsPerDay;

struct CommandCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    std::vector<std::string_view> arguments;
    // "window", "export", "help", "version", or a part of the usage error.
    const char* outcome;
};

// The line as the program reads it: through the table, then the core.
std::variant<ChartRequest, QString> Parse(const std::vector<std::string_view>& arguments)
{
    // Holds a request for help or version, an error text, or the words for the second stage.
    const auto outcome = OptionTable(ChartCommandLine::Syntax()).Parse(arguments);
    if (const auto* asked = std::get_if<OptionTable::Asked>(&outcome)) {
        return *asked == OptionTable::Asked::Help ? QStringLiteral("help") : QStringLiteral("version");
    }
    if (const auto* problem = std::get_if<std::string>(&outcome)) {
        return QString::fromStdString(*problem);
    }
    // An alternative not handled above would make std::get throw here.
    return ChartCommandLine::Parse(std::get<OptionTable::Words>(outcome));
}

// Help wins over an earlier error: --bogus --help gives help. Equal dates for --from and --to are
// accepted, while a --from one day later than --to is refused.
const CommandCase CommandCases[] = {
    {"Nothing", {}, "window"},
    {"LogFile", {"log.txt"}, "window"},
    {"Help", {"--help"}, "help"},
    {"HelpAfterAnError", {"--bogus", "--help"}, "help"},
    {"Version", {"--version"}, "version"},
    {"Export", {"--export", "a.png"}, "export"},
    {"ExportJoined", {"--export=a.SVG", "--log=x.txt"}, "export"},
    {"ExportAll",
     {"--export", "a.png", "--from", "14.03.2005", "--to", "15.03.2005 12:00", "--log", "l.txt", "--size", "800x400"},
     "export"},
    {"QtOptionsForTheWindow", {"-platform", "offscreen", "log.txt", "-reverse"}, "window"},
    {"UnknownOption", {"--colour"}, "unknown option '--colour'"},
    {"MissingValue", {"--export"}, "option '--export' needs a value"},
    {"Twice", {"--from", "14.03.2005", "--from", "15.03.2005"}, "option '--from' given twice"},
    {"WrongSuffix", {"--export", "a.jpg"}, "neither .png nor .svg"},
    {"BadDate", {"--export", "a.png", "--from", "14/03/2005"}, "--from: \"14/03/2005\" is no date"},
    {"FromAfterTo", {"--from", "15.03.2005", "--to", "14.03.2005"}, "--from is not before --to"},
    {"SameDayIsADay", {"--from", "14.03.2005", "--to", "14.03.2005"}, "window"},
    {"SmallSize", {"--export", "a.png", "--size", "100x100"}, "--size"},
    {"HugeSize", {"--export", "a.png", "--size", "20000x600"}, "--size"},
    {"SizeWithoutExport", {"--size", "800x600"}, "--size is for --export"},
    {"TwoLogs", {"a.txt", "b.txt"}, "unexpected argument 'b.txt'"},
    {"LogTwoWays", {"--log", "a.txt", "b.txt"}, "both"},
    {"EmptyLog", {"--log="}, "--log needs a file name"},
    {"ExportWithBareFile", {"--export", "a.png", "b.txt"}, "--log"},
    {"DashFileAfterEnd", {"--", "--odd-name.txt"}, "window"},
};

class ChartCommandLineTest : public testing::TestWithParam<CommandCase> {};

TEST_P(ChartCommandLineTest, ModeOrUsageError)
{
    const auto parsed = Parse(GetParam().arguments);
    const QString outcome = QString::fromUtf8(GetParam().outcome);
    if (outcome == u"window" || outcome == u"export") {
        // The streamed text is read only when the assertion fails, and then the variant does hold
        // the QString.
        ASSERT_TRUE(std::holds_alternative<ChartRequest>(parsed)) << std::get<QString>(parsed).toStdString();
        EXPECT_EQ(std::get<ChartRequest>(parsed).mode,
                  outcome == u"window" ? ChartRequest::Mode::Window : ChartRequest::Mode::Export);
    } else {
        ASSERT_TRUE(std::holds_alternative<QString>(parsed));
        // A part is enough: for the size 100x100 any message naming --size passes.
        EXPECT_TRUE(std::get<QString>(parsed).contains(outcome)) << std::get<QString>(parsed).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, ChartCommandLineTest, testing::ValuesIn(CommandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(ChartCommandLineValues, ExportRequestCarriesEverything)
{
    // The two ends are written differently, day first with dots and year first with a T, and both
    // must be understood.
    const auto parsed = Parse({"--export", "a.png", "--from", "14.03.2005", "--to", "2005-03-15T12:00", "--log",
                               "l.txt", "--size", "800x400"});
    ASSERT_TRUE(std::holds_alternative<ChartRequest>(parsed));
    const ChartRequest& request = std::get<ChartRequest>(parsed);
    EXPECT_EQ(request.exportFile, QStringLiteral("a.png"));
    EXPECT_EQ(request.logFile, QStringLiteral("l.txt"));
    EXPECT_EQ(request.size, QSize(800, 400));
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(request.from && request.to);
    EXPECT_EQ(request.from->localSeconds, k14March2005);
    // Noon on the 15th: one whole day after the 14th began, plus 43200 seconds.
    EXPECT_EQ(request.to->localSeconds, k14March2005 + civil::SecondsPerDay + 12 * 3600);
}

TEST(ChartCommandLineValues, DefaultsAndTheLogAsAFileName)
{
    const auto parsed = Parse({"--export", "a.svg"});
    ASSERT_TRUE(std::holds_alternative<ChartRequest>(parsed));
    EXPECT_EQ(std::get<ChartRequest>(parsed).size,
              QSize(ChartCommandLine::DefaultWidth, ChartCommandLine::DefaultHeight));
    EXPECT_TRUE(std::get<ChartRequest>(parsed).logFile.isEmpty());
    // After the bare -- a leading dash no longer marks an option, so -log.txt arrives as the log's
    // name.
    const auto window = Parse({"--", "-log.txt"});
    ASSERT_TRUE(std::holds_alternative<ChartRequest>(window));
    EXPECT_EQ(std::get<ChartRequest>(window).logFile, QStringLiteral("-log.txt"));
}

}  // namespace
