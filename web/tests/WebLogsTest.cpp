#include "WebLogs.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A log read from text, with an error to show instead when given one.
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

private:
    std::string name_;
    LogTimeline log_;
    std::optional<std::string> error_;
};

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

WebLogs Logs(int64_t now, std::optional<std::string> error = std::nullopt)
{
    std::vector<std::unique_ptr<LogSource>> sources;
    sources.push_back(std::make_unique<TextLog>("/var/lib/tervalo/История.txt", Text, std::nullopt, Clock));
    sources.push_back(std::make_unique<TextLog>("other.txt", Text, std::move(error), Clock));
    return WebLogs(std::move(sources), Clock, [now] { return now; });
}

TEST(WebLogsTest, StatusHasTheLastReadingTodaysExtremesAndStaleness)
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

TEST(WebLogsTest, AnUnreadableLogIsShownAsSuchAndLeftOutOfTheMetrics)
{
    const WebLogs logs = Logs(Midnight, "File not found.");
    const std::string status = logs.Status();
    EXPECT_NE(status.find("\"error\":\"File not found.\",\"readings\":0,\"last\":null"), std::string::npos) << status;
    const std::string metrics = logs.Metrics();
    EXPECT_NE(metrics.find("tervalo_temperature_celsius{log=\"/var/lib/tervalo/История.txt\"} 20\n"), std::string::npos)
        << metrics;
    EXPECT_NE(metrics.find("tervalo_log_readings_total{log=\"/var/lib/tervalo/История.txt\"} 5\n"), std::string::npos);
    EXPECT_EQ(metrics.find("other.txt"), std::string::npos);
    const std::vector<WebQueryParser::Parameter> second = {{"log", "1"}};
    EXPECT_EQ(logs.Readings(second).status, WebAnswer::Unavailable);
}

TEST(WebLogsTest, ChartColumnsBreakWhereTheLoggerStopped)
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
TEST(WebLogsTest, FarDatesKeepTheirInstants)
{
    std::vector<std::unique_ptr<LogSource>> sources;
    sources.push_back(std::make_unique<TextLog>("far.txt",
                                                "14.03.2005 00:10:00 22\r\n"
                                                "01.01.2100 00:00:05 25\r\n"
                                                "31.12.9999 23:59:40 30\r\n"
                                                "31.12.9999 23:59:50 31\r\n",
                                                std::nullopt, Clock));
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
TEST(WebLogsTest, SummerAfter2037KeepsItsOffset)
{
    const LocalClock berlin(QTimeZone("Europe/Berlin"));
    std::vector<std::unique_ptr<LogSource>> sources;
    sources.push_back(std::make_unique<TextLog>("summer.txt",
                                                "15.01.2040 12:00:00 20\r\n"
                                                "15.07.2040 12:00:00 25\r\n",
                                                std::nullopt, berlin));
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

}  // namespace
