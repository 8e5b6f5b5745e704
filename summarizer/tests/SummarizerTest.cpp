#include "LogText.h"
#include "ReportText.h"
#include "Summarizer.h"
#include "TestSystem.h"
#include "Utf8Path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using logtext::Line;
using logtext::Log;
using logtext::Report;
using logtext::ReportLine;

// A first line at 12:29:50, then one sample per second from 12:30:00: a
// single window from line 2 to the end.
std::string Samples(const std::string& first, const std::vector<std::string>& samples)
{
    std::vector<std::string> lines{Line("12:29:50", first)};
    for (size_t i = 0; i < samples.size(); ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "12:30:%02zu", i);
        lines.push_back(Line(time, samples[i]));
    }
    return Log(lines);
}

std::vector<std::string> Repeat(const std::string& text, size_t count, std::vector<std::string> tail = {})
{
    std::vector<std::string> result(count, text);
    result.insert(result.end(), tail.begin(), tail.end());
    return result;
}

struct LogRow {
    std::string name;
    std::string log;
    std::string report;  // with a decimal comma, when error is empty
    std::string error;
    uint64_t errorLine = 0;  // counted from 1
};

void PrintTo(const LogRow& row, std::ostream* out)
{
    *out << row.name;
}

std::string ReportOrError(Summarizer::Outcome outcome, char separator)
{
    if (const auto* error = std::get_if<LogError>(&outcome)) {
        return "error at line " + std::to_string(error->line) + ": " + error->text;
    }
    return ReportText(std::get<std::vector<WindowAverage>>(outcome), separator);
}

std::string Expected(const LogRow& row, char separator)
{
    if (!row.error.empty()) {
        return "error at line " + std::to_string(row.errorLine) + ": " + row.error;
    }
    std::string report = row.report;
    for (size_t at = report.find(','); at != std::string::npos; at = report.find(',', at + 1)) {
        report[at] = separator;
    }
    return report;
}

class SummarizerTableTest : public testing::TestWithParam<LogRow> {};

TEST_P(SummarizerTableTest, GivesTheReportOrTheError)
{
    for (char separator : {',', '.'}) {
        Summarizer summarizer;
        EXPECT_EQ(ReportOrError(summarizer.Summarize(GetParam().log), separator), Expected(GetParam(), separator))
            << "separator " << separator;
    }
}

// A log read in pieces, where lines and CR LF pairs straddle the pieces.
TEST_P(SummarizerTableTest, GivesTheSameInPiecesOfAnySize)
{
    const std::string& log = GetParam().log;
    for (size_t size : {1, 2, 3, 5, 8, 13, 24, 64}) {
        std::vector<std::string_view> pieces;
        for (size_t at = 0; at < log.size(); at += size) {
            pieces.push_back(std::string_view(log).substr(at, size));
        }
        Summarizer summarizer;
        EXPECT_EQ(ReportOrError(summarizer.Summarize(pieces), ','), Expected(GetParam(), ',')) << "pieces of " << size;
    }
}

const std::string k2030 = ReportLine("12:30:00", "20,0");

INSTANTIATE_TEST_SUITE_P(
    Averages, SummarizerTableTest,
    testing::Values(
        LogRow{"HalfGoesUp", Samples("23", {"23", "24"}), ReportLine("12:30:00", "23,5"), ""},
        LogRow{"QuarterRoundsAwayFromZero", Samples("05", {"05", "05", "05", "06"}), ReportLine("12:30:00", "5,3"), ""},
        LogRow{"NegativeQuarter", Samples("-05", {"-05", "-05", "-05", "-06"}), ReportLine("12:30:00", "-5,3"), ""},
        LogRow{"JustBelowHalf469Over20", Samples("23", Repeat("23", 11, Repeat("24", 9))),
               ReportLine("12:30:00", "23,4"), ""},
        LogRow{"JustBelowHalf199Over20", Samples("10", Repeat("10", 19, {"09"})), ReportLine("12:30:00", "9,9"), ""},
        LogRow{"NoSignOnZero", Samples("00", Repeat("00", 24, {"-01"})), ReportLine("12:30:00", "0,0"), ""},
        LogRow{"ThreeSignificantDigits", Samples("123", Repeat("123", 11, Repeat("124", 9))),
               ReportLine("12:30:00", "123,0"), ""},
        LogRow{"JumpsCountTheLastAccepted", Samples("20", {"20", "30", "20"}), k2030, ""},
        LogRow{"FirstSampleRejectedCountsZero", Samples("20", {"30", "30"}), ReportLine("12:30:00", "15,0"), ""},
        LogRow{"StepOfTwoIsAccepted", Samples("20", {"22", "20"}), ReportLine("12:30:00", "21,0"), ""},
        LogRow{"FirstThreeCharactersOfAField", Samples("-10", {"-100", "-100"}), ReportLine("12:30:00", "-10,0"), ""},
        LogRow{"LongerLineKeepsThreeCharacters", Samples("234", {"23456"}), ReportLine("12:30:00", "234,0"), ""},
        LogRow{"HexadecimalAndSpacedFields", Samples("20", {"$14", "x14", " 20", "+20"}), k2030, ""},
        LogRow{"OneCharacterField", Samples("7", {"7", "8"}), ReportLine("12:30:00", "7,5"), ""}));

INSTANTIATE_TEST_SUITE_P(
    Windows, SummarizerTableTest,
    testing::Values(
        LogRow{"EmptyLog", "", "", ""}, LogRow{"OneLine", Log({Line("12:29:50", "20")}), "", ""},
        LogRow{"TwoLinesFirstOffTheMark", Log({Line("12:29:55", "20"), Line("12:30:05", "21")}),
               ReportLine("12:30:05", "21,0"), ""},
        LogRow{"CutBeforeTheNextMarkAfterLeavingIt",
               Log({Line("12:30:05", "20"), Line("12:30:16", "20"), Line("12:31:02", "21"), Line("12:35:00", "22"),
                    Line("12:39:50", "21"), Line("12:40:01", "22"), Line("12:40:12", "23")}),
               Report({ReportLine("12:30:16", "21,0"), ReportLine("12:40:01", "22,5")}), ""},
        LogRow{"LastRecordJoinsTheWindowBeforeIt",
               Log({Line("12:30:05", "20"), Line("12:30:16", "20"), Line("12:31:02", "21"), Line("12:39:50", "22"),
                    Line("12:40:01", "23")}),
               ReportLine("12:30:16", "21,5"), ""},
        LogRow{"AllInOneMarkedMinute", Log({Line("12:30:01", "20"), Line("12:30:12", "21"), Line("12:30:23", "22")}),
               ReportLine("12:30:12", "21,5"), ""},
        LogRow{"GapsDoNotCloseAWindow",
               Log({Line("12:29:00", "20"), Line("12:40:10", "20"), Line("12:50:10", "21"), Line("12:50:20", "22"),
                    Line("12:51:00", "22"), Line("12:52:00", "22")}),
               ReportLine("12:40:10", "21,4"), ""},
        LogRow{"SecondLineOffTheMarkCountsAsLeavingIt",
               Log({Line("12:29:00", "20"), Line("12:29:10", "20"), Line("12:30:00", "22"), Line("12:30:10", "22")}),
               Report({ReportLine("12:29:10", "20,0"), ReportLine("12:30:00", "22,0")}), ""},
        LogRow{"FirstLineOnTheMarkSkipsToTheNextMark",
               Log({Line("12:30:05", "20"), Line("12:31:00", "20"), Line("12:40:00", "21"), Line("12:40:30", "22")}),
               ReportLine("12:40:00", "21,5"), ""},
        LogRow{"SkippedLinesStillServeAsPreviousSample",
               Log({Line("12:30:05", "20"), Line("12:31:00", "30"), Line("12:40:00", "21"), Line("12:40:30", "21")}),
               ReportLine("12:40:00", "10,5"), ""},
        // The scans would run past the last record: no window.
        LogRow{"TwoLinesFirstOnTheMark", Log({Line("12:30:05", "20"), Line("12:30:16", "21")}), "", ""},
        LogRow{"FirstLineOnTheMarkNoLaterMark",
               Log({Line("12:30:05", "20"), Line("12:31:00", "20"), Line("12:32:00", "20")}), "", ""},
        LogRow{"FirstLineOnTheMarkNextMarkIsLast",
               Log({Line("12:30:05", "20"), Line("12:31:00", "20"), Line("12:40:00", "20")}), "", ""}));

INSTANTIATE_TEST_SUITE_P(
    LinesAndErrors, SummarizerTableTest,
    testing::Values(LogRow{"LineFeeds", Log({Line("12:29:55", "20"), Line("12:30:05", "20")}, "\n"),
                           ReportLine("12:30:05", "20,0"), ""},
                    LogRow{"CarriageReturns", Log({Line("12:29:55", "20"), Line("12:30:05", "20")}, "\r"),
                           ReportLine("12:30:05", "20,0"), ""},
                    LogRow{"MixedLineEndsAndNoFinalBreak",
                           Line("12:29:55", "20") + "\r" + Line("12:30:05", "20") + "\n" + Line("12:30:06", "22")
                               + "\r\n" + Line("12:30:07", "22"),
                           ReportLine("12:30:05", "21,3"), ""},
                    LogRow{"FinalBreakAddsNoLine", Line("12:29:55", "20") + "\r" + Line("12:30:05", "21") + "\r",
                           ReportLine("12:30:05", "21,0"), ""},
                    LogRow{"OnlyALineBreakIsAnEmptyLine", "\r\n", "", "'' is not a valid integer value", 1},
                    LogRow{"EmptyLineInTheMiddle", Log({Line("12:29:55", "20"), "", Line("12:30:05", "20")}), "",
                           "'' is not a valid integer value", 2},
                    LogRow{"EmptyLastLine", Log({Line("12:29:55", "20"), Line("12:30:05", "20")}) + "\r\n", "",
                           "'' is not a valid integer value", 3},
                    LogRow{"CrCrLfHoldsAnEmptyLine", Line("12:29:55", "20") + "\r\r\n" + Line("12:30:05", "20"), "",
                           "'' is not a valid integer value", 2},
                    LogRow{"BadFieldEvenInTheFirstLine", Log({Line("12:29:55", "2x"), Line("12:30:05", "20")}), "",
                           "'2x' is not a valid integer value", 1},
                    LogRow{"FirstBadFieldStopsTheLog",
                           Log({Line("12:29:55", "20"), Line("12:30:05", "5 "), Line("12:30:06", "zz")}), "",
                           "'5 ' is not a valid integer value", 2},
                    LogRow{"ShortLine", Log({Line("12:29:55", "20"), "14.03.2005 12:30"}), "",
                           "'' is not a valid integer value", 2}));

TEST(SummarizerTest, LastAcceptedCarriesFromWindowToWindow)
{
    // The second window opens with a jump from 21 to 40: it counts 21, left by the first.
    const std::string log =
        Log({Line("12:29:50", "20"), Line("12:29:55", "21"), Line("12:30:00", "40"), Line("12:30:10", "40")});
    Summarizer summarizer;
    EXPECT_EQ(ReportOrError(summarizer.Summarize(log), ','),
              Report({ReportLine("12:29:55", "21,0"), ReportLine("12:30:00", "30,5")}));
    EXPECT_EQ(summarizer.LastAccepted(), 40);
}

TEST(SummarizerTest, LastAcceptedCarriesFromRunToRunButNotThroughAFailedRun)
{
    Summarizer summarizer;
    ASSERT_EQ(ReportOrError(summarizer.Summarize(Samples("30", {"30"})), ','), ReportLine("12:30:00", "30,0"));
    EXPECT_EQ(summarizer.LastAccepted(), 30);

    EXPECT_EQ(ReportOrError(summarizer.Summarize(Samples("20", {"2x"})), ','),
              "error at line 2: '2x' is not a valid integer value");
    EXPECT_EQ(summarizer.LastAccepted(), 30);

    // The first window opens with a rejected sample and counts 30 from the earlier run.
    EXPECT_EQ(ReportOrError(summarizer.Summarize(Samples("20", {"10", "10"})), ','), ReportLine("12:30:00", "20,0"));
    EXPECT_EQ(summarizer.LastAccepted(), 10);
}

// In the working directory: a run that cannot write its report leaves the
// carried value as it was, like a run that cannot read its log.
TEST(SummarizerTest, RunCarriesLastAcceptedOnlyWhenTheReportIsWritten)
{
    namespace fs = std::filesystem;
    const fs::path pattern = TestSystem::ScratchFolder("averlin-run");
    ASSERT_FALSE(pattern.empty());
    const fs::path previous = fs::current_path();
    fs::current_path(pattern);
    std::ofstream(Utf8Path("История.txt"), std::ios::binary) << Samples("30", {"30"});
    fs::create_directory("t.txt");

    Summarizer summarizer;
    const std::optional<ReportError> blocked = summarizer.Run(',');
    ASSERT_TRUE(blocked.has_value());
    EXPECT_EQ(blocked->kind, ReportError::Kind::ReportUnwritable);
    EXPECT_EQ(summarizer.LastAccepted(), 0);

    fs::remove("t.txt");
    EXPECT_EQ(summarizer.Run(','), std::nullopt);
    EXPECT_EQ(summarizer.LastAccepted(), 30);

    fs::current_path(previous);
    fs::remove_all(pattern);
}

TEST(SummarizerTest, AWindowDroppedAtTheEndLeavesLastAcceptedAsBefore)
{
    // The last record would open the first window; it is not opened, so its sample is not taken.
    Summarizer summarizer;
    EXPECT_EQ(ReportOrError(summarizer.Summarize(Log({Line("12:30:05", "20"), Line("12:40:00", "20")})), ','), "");
    EXPECT_EQ(summarizer.LastAccepted(), 0);
}

}  // namespace
