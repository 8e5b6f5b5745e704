// The chart's log against the report's routine and the report command: the
// same readings and the same averages, however the log arrives.

#include "IntegerText.h"
#include "LogBuilder.h"
#include "LogTimeline.h"
#include "ReportText.h"
#include "StampReader.h"
#include "Summarizer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

int Wander(size_t i)
{
    return 18 + static_cast<int>(std::lround(6 * std::sin(static_cast<double>(i) / 40.0)));
}

// A jump of 12 every 37 readings, which the report's filter holds back.
int Jumpy(size_t i)
{
    return Wander(i) + (i % 37 == 36 ? 12 : 0);
}

// A time of the local clock: the day and the seconds into it.
int64_t At(const CivilDate& day, int64_t seconds)
{
    return civil::DaysFromDate(day) * civil::SecondsPerDay + seconds;
}

struct LogCase {
    const char* name;
    std::function<std::string()> log;
};

const LogCase LogCases[] = {
    {"Plain", [] { return LogBuilder().Readings(500, Wander).Text(); }},
    {"TemperatureJumps", [] { return LogBuilder().Readings(400, Jumpy).Text(); }},
    {"NegativeTemperatures", [] { return LogBuilder().Readings(300, [](size_t i) { return Wander(i) - 25; }).Text(); }},
    {"Gaps",
     [] {
         return LogBuilder()
             .Readings(200, Wander)
             .Wait(7200)
             .Readings(150, Jumpy)
             .Wait(40)
             .Readings(100, Wander)
             .Wait(25)
             .Readings(90, Wander)
             .Text();
     }},
    {"ClockSetBack", [] { return LogBuilder().Readings(200, Wander).Wait(-1800).Readings(200, Jumpy).Text(); }},
    {"LineFeeds", [] { return LogBuilder().Readings(300, Jumpy).Text("\n"); }},
    {"CarriageReturns", [] { return LogBuilder().Readings(300, Jumpy).Text("\r"); }},
    {"NoFinalLineBreak", [] { return LogBuilder().Readings(301, Wander).Text("\r\n", false); }},
    {"BadLineInTheMiddle",
     [] { return LogBuilder().Readings(300, Wander).Reading("x5").Readings(100, Wander).Text(); }},
    {"BadLineFirst", [] { return LogBuilder().Reading("--").Readings(10, Wander).Text(); }},
    {"EmptyLineAtTheEnd", [] { return LogBuilder().Readings(250, Jumpy).Line("").Text(); }},
    {"BadLastLineWithoutBreak",
     [] { return LogBuilder().Readings(250, Jumpy).Line("14.03.2005 13:").Text("\r\n", false); }},
    {"LongLines",
     [] {
         return LogBuilder()
             .Readings(100, Wander)
             .Line("14.03.2005 12:47:05 -21 and a comment, read as -21")
             .Readings(100, Wander)
             .Text();
     }},
    // Far dates are drawn where they are: seconds after the first reading
    // reach beyond what 32 bits hold (136 years).
    {"FarFuture",
     [] {
         LogBuilder log;
         log.Readings(120, Wander);
         log.Wait(At({2100, 1, 1}, 5) - log.Now()).Readings(120, Jumpy);
         return log.Wait(At({9999, 12, 31}, 23 * 3600 + 5) - log.Now()).Readings(200, Wander).Text();
     }},
    {"YearOneToYear9999",
     [] {
         LogBuilder log(At({1, 1, 1}, 5));
         log.Readings(120, Wander);
         return log.Wait(At({9999, 12, 31}, 12 * 3600 + 5) - log.Now()).Readings(120, Jumpy).Text();
     }},
    {"OneLine", [] { return LogBuilder().Readings(1, Wander).Text(); }},
    {"TwoLines", [] { return LogBuilder().Readings(2, Wander).Text(); }},
    {"Empty", [] { return std::string(); }},
};

// The bytes of the first count lines, line breaks included.
std::string FirstLines(const std::string& log, size_t count)
{
    size_t at = 0;
    for (size_t line = 0; line < count && at < log.size(); ++line) {
        at = log.find_first_of("\r\n", at);
        if (at == std::string::npos) {
            return log;
        }
        at += (log[at] == '\r' && at + 1 < log.size() && log[at + 1] == '\n') ? 2 : 1;
    }
    return log.substr(0, at);
}

std::vector<std::string> Lines(const std::string& log)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < log.size()) {
        const size_t end = std::min(log.find_first_of("\r\n", at), log.size());
        lines.push_back(log.substr(at, end - at));
        at = end + ((end + 1 < log.size() && log[end] == '\r' && log[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// The windows as the report holds them, from the chart's averages.
std::vector<WindowAverage> WindowsOf(const LogTimeline& log, const LocalClock& clock)
{
    std::vector<WindowAverage> windows;
    const LogTimeline::Averages& averages = log.AverageSeries();
    for (size_t i = 0; i < averages.Size(); ++i) {
        const std::string stamp = LogBuilder::Stamp(clock.LocalSeconds(log.Base() + averages.Time(i)));
        WindowAverage window;
        std::copy_n(stamp.begin(), window.start.date.size(), window.start.date.begin());
        std::copy_n(stamp.begin() + 11, window.start.time.size(), window.start.time.begin());
        window.average = averages.At(i);
        windows.push_back(window);
    }
    return windows;
}

std::unique_ptr<LogTimeline> Fed(const std::string& log, size_t pieceSize)
{
    auto chart = std::make_unique<LogTimeline>(LocalClock(QTimeZone::utc()));
    for (size_t at = 0; at < log.size(); at += pieceSize) {
        chart->Append(std::string_view(log).substr(at, pieceSize));
        chart->Commit();
    }
    chart->Commit();
    return chart;
}

class LogTimelineTest : public testing::TestWithParam<LogCase> {};

// The same readings and averages as the routine on the lines before any
// bad line, and the routine's own error for it, in pieces of any size.
TEST_P(LogTimelineTest, SameAsTheReportRoutine)
{
    const std::string log = GetParam().log();
    Summarizer whole;
    const Summarizer::Outcome outcome = whole.Summarize(log);
    const LocalClock clock(QTimeZone::utc());
    for (const size_t pieceSize : {size_t{1}, size_t{5}, size_t{23}, size_t{24}, size_t{1000}, log.size() + 1}) {
        SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
        const auto fed = Fed(log, pieceSize);
        const LogTimeline& chart = *fed;
        std::string good = log;
        if (const auto* error = std::get_if<LogError>(&outcome)) {
            ASSERT_TRUE(chart.StoppedAt().has_value());
            EXPECT_EQ(chart.StoppedAt()->reason, error->text);
            EXPECT_EQ(chart.StoppedAt()->line, error->line);
            good = FirstLines(log, chart.StoppedAt()->line - 1);
        } else {
            EXPECT_FALSE(chart.StoppedAt().has_value()) << chart.StoppedAt()->reason;
        }
        const std::vector<std::string> lines = Lines(good);
        ASSERT_EQ(chart.Lines(), lines.size());
        if (std::holds_alternative<LogError>(outcome)) {
            // The bad line is the first the routine cannot read.
            Summarizer upToBadLine;
            EXPECT_TRUE(
                std::holds_alternative<LogError>(upToBadLine.Summarize(FirstLines(log, chart.StoppedAt()->line))));
        }

        // Readings: every line's temperature, in order, at its line's time
        // (a clock set back is held at the last time reached).
        const LogTimeline::Readings& readings = chart.ReadingSeries();
        ASSERT_EQ(readings.Size(), lines.size());
        StampReader stamps;
        int64_t reached = std::numeric_limits<int64_t>::min();
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(readings.At(i), *ParseInteger(std::string_view(lines[i]).substr(20, 3))) << "line " << i + 1;
            reached = std::max(reached, stamps.Read(lines[i].c_str()).value());
            ASSERT_EQ(LogBuilder::Stamp(chart.Base() + readings.Time(i)), LogBuilder::Stamp(reached))
                << "line " << i + 1;
        }

        Summarizer beforeBadLine;
        const auto expected = std::get<std::vector<WindowAverage>>(beforeBadLine.Summarize(good));
        const std::vector<WindowAverage> windows = WindowsOf(chart, clock);
        ASSERT_EQ(windows.size(), expected.size());
        for (size_t i = 0; i < windows.size(); ++i) {
            EXPECT_EQ(windows[i].average, expected[i].average) << "window " << i;
            if (std::string(GetParam().name) != "ClockSetBack") {
                EXPECT_EQ(windows[i].start.date, expected[i].start.date) << "window " << i;
                EXPECT_EQ(windows[i].start.time, expected[i].start.time) << "window " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Logs, LogTimelineTest, testing::ValuesIn(LogCases),
                         [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

// The command itself on the same logs: its report from the lines before a
// bad line is the chart's averages written out, and its error is the chart's.
class LogTimelineAgainstReport : public testing::TestWithParam<LogCase> {};

struct CommandRun {
    int exitCode = -1;
    std::string report;
    std::string standardError;
};

CommandRun RunReport(const std::string& log)
{
    QTemporaryDir directory;
    QFile file(QDir(directory.path()).filePath(QStringLiteral("История.txt")));
    file.open(QIODevice::WriteOnly);
    file.write(log.data(), static_cast<qint64>(log.size()));
    file.close();
    QProcess report;
    report.setWorkingDirectory(directory.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    report.setProcessEnvironment(environment);
    // Read as text: a Windows program's standard error ends its lines in CR LF.
    report.start(QStringLiteral(AVERLIN_REPORT_PATH), {}, QIODevice::ReadWrite | QIODevice::Text);
    report.waitForFinished();
    QFile written(QDir(directory.path()).filePath(QStringLiteral("t.txt")));
    const std::string bytes = written.open(QIODevice::ReadOnly) ? written.readAll().toStdString() : std::string();
    return {report.exitCode(), bytes, report.readAllStandardError().toStdString()};
}

// The averages of each report line, without the stamps.
std::vector<std::string> Averages(const std::string& report)
{
    static const std::string Word = " \xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0: ";
    std::vector<std::string> averages;
    for (size_t at = report.find(Word); at != std::string::npos; at = report.find(Word, at + 1)) {
        averages.push_back(report.substr(at + Word.size(), report.find('\r', at) - at - Word.size()));
    }
    return averages;
}

TEST_P(LogTimelineAgainstReport, ReportIsTheTimelinesAverages)
{
    const std::string log = GetParam().log();
    const auto fed = Fed(log, 4096);
    const LogTimeline& chart = *fed;
    const CommandRun full = RunReport(log);
    std::string good = log;
    if (chart.StoppedAt()) {
        EXPECT_EQ(full.exitCode, 1);
        // The command names the line too, as the chart does.
        EXPECT_EQ(full.standardError.substr(0, full.standardError.find('\n') + 1),
                  ShownErrorText(chart.StoppedAt()->reason) + "\n");
        EXPECT_NE(full.standardError.find("Line " + std::to_string(chart.StoppedAt()->line) + " of "),
                  std::string::npos)
            << full.standardError;
        good = FirstLines(log, chart.StoppedAt()->line - 1);
    }
    const CommandRun run = RunReport(good);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const std::string charted = ReportText(WindowsOf(chart, LocalClock(QTimeZone::utc())), '.');
    if (std::string(GetParam().name) == "ClockSetBack") {
        // The chart holds the stamps of a clock set back at the last time
        // reached; the averages are the report's all the same.
        EXPECT_EQ(Averages(run.report), Averages(charted));
        EXPECT_GE(Averages(run.report).size(), 6U);
    } else {
        EXPECT_EQ(run.report, charted);
    }
}

INSTANTIATE_TEST_SUITE_P(Logs, LogTimelineAgainstReport, testing::ValuesIn(LogCases),
                         [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

}  // namespace
