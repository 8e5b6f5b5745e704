#include "WebLogs.h"

#include "HistoryLog.h"
#include "JsonText.h"
#include "LogTimeline.h"
#include "TimeText.h"
#include "TimelineFill.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

namespace {

// A log read from text, every reading held, with an error to show instead
// when given one: the figures as a full read of the log has them.
class TextLog : public LogSource {
public:
    TextLog(std::string name, const std::string& text, std::optional<std::string> error, const LocalClock& clock)
        : name_(std::move(name)), log_(clock), error_(std::move(error))
    {
        log_.Append(text);
        log_.Commit();
    }
    std::string Name() const override { return name_; }
    const LogTimeline* Log() const override { return &log_; }
    std::optional<std::string> Error() const override { return error_; }
    void SetChanged(std::function<void()>) override {}
    void Focus(int64_t, int64_t) override {}
    std::vector<LogSeries::Column> ReadingColumns(int64_t from, int64_t to, int points) const override
    {
        return LogSeries::Columns(log_.ReadingSeries(), log_.Base(), from, to, points);
    }
    std::vector<LogSeries::Column> AverageColumns(int64_t from, int64_t to, int points) const override
    {
        return LogSeries::Columns(log_.AverageSeries(), log_.Base(), from, to, points);
    }
    void EachAverage(int64_t from, int64_t to, const AverageVisit& visit) const override
    {
        LogSeries::Each(log_.AverageSeries(), log_.Base(), from, to, visit);
    }
    uint64_t ReadingCount() const override { return log_.ReadingSeries().Size(); }
    std::optional<Reading> LastReading() const override
    {
        const LogTimeline::Readings& readings = log_.ReadingSeries();
        if (readings.Empty()) {
            return std::nullopt;
        }
        return Reading{log_.Base() + readings.Time(readings.Size() - 1), readings.At(readings.Size() - 1)};
    }
    std::optional<std::pair<int, int>> RangeFrom(int64_t instant) const override
    {
        const LogTimeline::Readings& readings = log_.ReadingSeries();
        const size_t first = readings.LowerBound(static_cast<double>(instant - log_.Base()));
        if (first >= readings.Size()) {
            return std::nullopt;
        }
        const auto range = readings.Summary(first, readings.Size());
        return std::pair<int, int>{range.min, range.max};
    }
    std::optional<double> LastAverage() const override
    {
        const LogTimeline::Averages& averages = log_.AverageSeries();
        return averages.Empty() ? std::nullopt : std::optional<double>(averages.At(averages.Size() - 1));
    }
    uint64_t BadLines() const override { return log_.UndatedLines() + (log_.StoppedAt() ? 1 : 0); }
    std::optional<std::string> Problem() const override
    {
        const auto& bad = log_.StoppedAt();
        return bad ? std::optional<std::string>("line " + std::to_string(bad->line) + ": " + bad->reason)
                   : std::nullopt;
    }

private:
    std::string name_;
    LogTimeline log_;
    std::optional<std::string> error_;
};

// The program's own source: the text written to a log in a temporary
// folder, followed through its summary (kept in a cache folder beside it),
// waited for until its first read is done.
class FileLogs {
public:
    FileLogs()
    {
        static int argc = 1;
        static char name[] = "tervalo_web_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) {
            new QCoreApplication(argc, argv);  // for the whole run: HistoryLog hands its read to the event loop
        }
    }

    // missing: the log is not written, and the file's own error is shown.
    std::unique_ptr<LogSource> Make(const std::string& fileName, const std::string& text, bool missing,
                                    const LocalClock& clock)
    {
        const QString path = dir_.filePath(QString::fromStdString(fileName));
        if (!missing) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(text.data(), static_cast<qint64>(text.size()));
        }
        auto log = std::make_unique<HistoryLog>(path, clock, dir_.filePath(QStringLiteral("cache")));
        const QDeadlineTimer deadline(10000);
        while (log->Error() == std::string(HistoryLog::ReadingText) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return log;
    }

private:
    QTemporaryDir dir_;
};

// Each case over the test's full read and over the program's HistoryLog on a
// real file: the same answers.
enum class Source { Text, File };

// UTC+3 all year, so that the expected instants are plain sums.
const LocalClock Clock(QTimeZone(3 * 3600));
// 14.03.2005 00:00:00 local.
constexpr int64_t Midnight = 1110747600;

// Readings late on the 13th, then a pause, then three on the 14th.
const std::string Text =
    "13.03.2005 23:59:40 30\r\n"
    "13.03.2005 23:59:50 31\r\n"
    "14.03.2005 00:10:00 22\r\n"
    "14.03.2005 00:10:10 19\r\n"
    "14.03.2005 00:10:21 20\r\n";

class WebLogsTest : public testing::TestWithParam<Source> {
protected:
    std::unique_ptr<LogSource> Log(const std::string& name, const std::string& text, const LocalClock& clock,
                                   std::optional<std::string> error = std::nullopt)
    {
        if (GetParam() == Source::Text) {
            return std::make_unique<TextLog>(name, text, std::move(error), clock);
        }
        // The name after its folder, cut as bytes: a narrow std::filesystem::path
        // takes them as Latin-1 on Windows, which garbles "История.txt".
        return files_.Make(name.substr(name.rfind('/') + 1), text, error.has_value(), clock);
    }

    WebLogs Logs(int64_t now, std::optional<std::string> error = std::nullopt)
    {
        std::vector<std::unique_ptr<LogSource>> sources;
        sources.push_back(Log("/var/lib/tervalo/История.txt", Text, Clock));
        sources.push_back(Log("other.txt", Text, Clock, std::move(error)));
        names_ = {sources[0]->Name(), sources[1]->Name()};
        return WebLogs(std::move(sources), Clock, [now] { return now; });
    }

    FileLogs files_;
    std::vector<std::string> names_;
};

TEST_P(WebLogsTest, StatusHasTheLastReadingTodaysExtremesAndStaleness)
{
    const int64_t last = Midnight + 10 * 60 + 21;
    struct Case {
        int64_t now;
        const char* stale;
    };
    for (const Case c : {Case{last + 31, "\"stale\":false"}, Case{last + 32, "\"stale\":true"}}) {
        const std::string status = Logs(c.now).Status();
        EXPECT_NE(status.find("\"name\":\"История.txt\""), std::string::npos) << status;
        EXPECT_NE(
            status.find("\"last\":{\"time\":" + std::to_string(last)
                        + ",\"iso\":\"2005-03-14T00:10:21+03:00\",\"clock\":\"00:10:21\",\"celsius\":20," + c.stale),
            std::string::npos)
            << status;
        // Today began at midnight: the 30 and 31 of the 13th are not in it.
        EXPECT_NE(status.find("\"today\":{\"min\":19,\"max\":22}"), std::string::npos) << status;
    }
    // Next day: nothing today.
    EXPECT_NE(Logs(Midnight + 86400 + 5).Status().find("\"today\":null}"), std::string::npos);
}

TEST_P(WebLogsTest, AnUnreadableLogIsShownAsSuchAndLeftOutOfTheMetrics)
{
    const WebLogs logs = Logs(Midnight, "File not found.");
    const std::string status = logs.Status();
    // The program's own log says why in the system's words.
    const std::string error = GetParam() == Source::Text ? "File not found." : "Cannot open file";
    EXPECT_NE(status.find("\"error\":\"" + error), std::string::npos) << status;
    EXPECT_NE(status.find("\",\"readings\":0,\"last\":null"), std::string::npos) << status;
    const std::string metrics = logs.Metrics();
    EXPECT_NE(metrics.find("tervalo_temperature_celsius{log=\"" + names_[0] + "\"} 20\n"), std::string::npos)
        << metrics;
    EXPECT_NE(metrics.find("tervalo_log_readings_total{log=\"" + names_[0] + "\"} 5\n"), std::string::npos);
    EXPECT_EQ(metrics.find("other.txt"), std::string::npos);
    const std::vector<WebQueryParser::Parameter> second = {{"log", "1"}};
    EXPECT_EQ(logs.Readings(second).status, WebAnswer::Unavailable);
}

TEST_P(WebLogsTest, ChartColumnsBreakWhereTheLoggerStopped)
{
    const WebLogs logs = Logs(Midnight);
    const std::vector<WebQueryParser::Parameter> parameters = {{"points", "4"}};
    const WebAnswer chart = logs.Chart(parameters);
    ASSERT_EQ(chart.status, WebAnswer::Ok);
    // Four columns of 160 s from 23:59:40: the first two readings, then two
    // empty columns, then the last three, which start a stroke.
    EXPECT_NE(chart.body.find("\"readings\":[[1110747580,30,30.5,31,0],[1110748200,19,20.33,22,1]]"), std::string::npos)
        << chart.body;
    const WebAnswer readings =
        logs.Readings(std::vector<WebQueryParser::Parameter>{{"format", "csv"}, {"points", "4"}});
    EXPECT_EQ(readings.body,
              "time,min,max,mean\n"
              "2005-03-13T23:59:40+03:00,30,31,30.5\n"
              "2005-03-14T00:10:00+03:00,19,22,20.33\n");
}

// Readings far ahead of the first are served at their own instants, however
// many seconds lie between.
TEST_P(WebLogsTest, FarDatesKeepTheirInstants)
{
    std::vector<std::unique_ptr<LogSource>> sources;
    sources.push_back(Log("far.txt",
                          "14.03.2005 00:10:00 22\r\n"
                          "01.01.2100 00:00:05 25\r\n"
                          "31.12.9999 23:59:40 30\r\n"
                          "31.12.9999 23:59:50 31\r\n",
                          Clock));
    const WebLogs logs(std::move(sources), Clock, [] { return Midnight; });
    const struct {
        const char* day;
        std::string rows;
    } cases[] = {
        {"2100-01-01", "2100-01-01T00:00:05+03:00,25,25,25\n"},
        {"9999-12-31", "9999-12-31T23:59:40+03:00,30,31,30.5\n"},
    };
    for (const auto& c : cases) {
        const WebAnswer readings =
            logs.Readings(std::vector<WebQueryParser::Parameter>{{"format", "csv"},
                                                                 {"points", "1"},
                                                                 {"from", std::string(c.day) + "T00:00:00"},
                                                                 {"to", std::string(c.day) + "T23:59:59"}});
        EXPECT_EQ(readings.body, "time,min,max,mean\n" + c.rows) << c.day;
    }
}

// Summer time after 2037 is served with the zone's summer offset, in the
// text and in the instant alike.
TEST_P(WebLogsTest, SummerAfter2037KeepsItsOffset)
{
    const LocalClock berlin(QTimeZone("Europe/Berlin"));
    std::vector<std::unique_ptr<LogSource>> sources;
    sources.push_back(Log("summer.txt",
                          "15.01.2040 12:00:00 20\r\n"
                          "15.07.2040 12:00:00 25\r\n",
                          berlin));
    const WebLogs logs(std::move(sources), berlin, [] { return Midnight; });
    const WebAnswer readings = logs.Readings(std::vector<WebQueryParser::Parameter>{
        {"format", "csv"}, {"points", "2"}, {"from", "2040-01-01T00:00:00"}, {"to", "2040-12-31T23:59:59"}});
    EXPECT_EQ(readings.body,
              "time,min,max,mean\n"
              "2040-01-15T12:00:00+01:00,20,20,20\n"
              "2040-07-15T12:00:00+02:00,25,25,25\n");
    // 15.07.2040 10:00:00 UTC.
    const WebAnswer chart = logs.Chart(std::vector<WebQueryParser::Parameter>{
        {"points", "1"}, {"from", "2040-07-15T00:00:00"}, {"to", "2040-07-15T23:59:59"}});
    EXPECT_NE(chart.body.find("[2225959200,25,25,25,"), std::string::npos) << chart.body;
}

// A log too long for every reading of its whole span: the program's columns,
// worked out from the blocks' points as they come, are those of a log
// holding the points, as the chart fills it.
TEST(WebLogsHistoryTest, WideViewsFromBlocksAsFromTheirPointsHeld)
{
    std::string text;
    int64_t local = Midnight + 3 * 3600;  // the clock's own seconds, UTC+3
    for (size_t i = 0; i < TimelineFill::MostReadings + 40000; ++i) {
        local += i % 9000 == 8999 ? 4000 : 10 + static_cast<int64_t>(i % 2);
        const int temperature = 18 + static_cast<int>((i / 7) % 23) - static_cast<int>((i / 1000) % 9);
        const QDateTime at = QDateTime::fromSecsSinceEpoch(local, QTimeZone::utc());
        text += at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")).toStdString() + ' ' + std::to_string(temperature)
                + "\r\n";
    }
    FileLogs files;
    std::vector<std::unique_ptr<LogSource>> sources;
    sources.push_back(files.Make("long.txt", text, false, Clock));
    const std::string path = sources[0]->Name();
    const WebLogs logs(std::move(sources), Clock, [] { return Midnight; });

    const LoadedSummary held = SummaryLogFollower::Load(QString::fromStdString(path), Clock,
                                                        QFileInfo(QString::fromStdString(path)).path() + "/held");
    ASSERT_TRUE(held.coverage.fromBlocks);
    const LogTimeline& log = *held.log;
    const int64_t first = log.Base();
    const int64_t last = log.Base() + log.ReadingSeries().Time(log.ReadingSeries().Size() - 1);
    for (const auto& [from, to, points] :
         {std::tuple{first, last, 1000}, std::tuple{first + 86400, last - 3600, 777}, std::tuple{first, last, 3}}) {
        const WebAnswer readings =
            logs.Readings(std::vector<WebQueryParser::Parameter>{{"format", "csv"},
                                                                 {"points", std::to_string(points)},
                                                                 {"from", std::to_string(from)},
                                                                 {"to", std::to_string(to)}});
        std::string expected = "time,min,max,mean\n";
        for (const auto& c : LogSeries::Columns(log.ReadingSeries(), log.Base(), from, to, points)) {
            expected += TimeText::Iso(Clock, c.time) + ',' + json::Number(c.min, 0) + ',' + json::Number(c.max, 0) + ','
                        + json::Number(c.mean, 2) + '\n';
        }
        EXPECT_EQ(readings.body, expected) << points;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, WebLogsTest, testing::Values(Source::Text, Source::File),
                         [](const testing::TestParamInfo<Source>& info) {
                             return info.param == Source::Text ? "FullRead" : "HistoryLog";
                         });

}  // namespace
