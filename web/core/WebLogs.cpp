#include "WebLogs.h"

#include "AverageText.h"
#include "CivilCalendar.h"
#include "JsonText.h"
#include "LogSeries.h"
#include "TimeText.h"

#include <QFileInfo>

#include <limits>

namespace {

constexpr std::string_view JsonType = "application/json";
constexpr std::string_view CsvType = "text/csv; charset=utf-8";
constexpr int MeanDecimals = 2;
constexpr int AverageDecimals = 4;

// An average as the report writes it, with a point: the page's and the
// report's figures are then the same digits.
std::string ReportAverage(double value)
{
    return AverageText(value, '.');
}

// The names are UTF-8 on every system; std::filesystem::path would take them
// in the ANSI code page on Windows.
std::string BaseName(const std::string& path)
{
    const std::string name = QFileInfo(QString::fromUtf8(path)).fileName().toStdString();
    return name.empty() ? path : name;
}

// A Prometheus label value.
std::string LabelValue(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

WebLogs::WebLogs(std::vector<std::unique_ptr<LogSource>> logs, LocalClock clock, Clock now)
    : logs_(std::move(logs)), clock_(std::move(clock)), now_(std::move(now))
{
}

void WebLogs::SetChanged(std::function<void(std::string status)> changed)
{
    for (const auto& log : logs_) {
        log->SetChanged([this, changed] { changed(Status()); });
    }
}

std::string WebLogs::Status() const
{
    const int64_t now = now_();
    std::string text =
        "{\"now\":" + std::to_string(now) + ",\"staleAfter\":" + json::Number(StaleAfterSeconds, 1) + ",\"logs\":[";
    for (size_t i = 0; i < logs_.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += LogStatus(i, now);
    }
    return text + "]}";
}

std::string WebLogs::LogStatus(size_t index, int64_t now) const
{
    const LogSource& source = *logs_[index];
    const LogTimeline* log = source.Log();
    const std::optional<std::string> error = source.Error();
    std::string text = "{\"log\":" + std::to_string(index) + ",\"name\":" + json::Quote(BaseName(source.Name()))
                       + ",\"path\":" + json::Quote(source.Name())
                       + ",\"error\":" + (error ? json::Quote(*error) : "null");
    const std::optional<LogSource::Reading> lastReading =
        log != nullptr && !error ? source.LastReading() : std::nullopt;
    if (!lastReading) {
        return text + ",\"readings\":0,\"last\":null,\"today\":null}";
    }
    const int64_t lastTime = lastReading->instant;
    const int last = lastReading->value;
    text += ",\"readings\":" + std::to_string(source.ReadingCount());
    if (const auto problem = source.Problem()) {
        text += ",\"problem\":" + json::Quote(*problem);
    }
    const std::string stamp = TimeText::LogStyle(clock_, lastTime);
    text += ",\"first\":" + std::to_string(log->Base()) + ",\"last\":{\"time\":" + std::to_string(lastTime)
            + ",\"iso\":" + json::Quote(TimeText::Iso(clock_, lastTime))
            + ",\"clock\":" + json::Quote(stamp.substr(stamp.size() - 8)) + ",\"celsius\":" + std::to_string(last)
            + ",\"stale\":" + (static_cast<double>(now - lastTime) > StaleAfterSeconds ? "true" : "false") + "}";
    // Today: from the local clock's last midnight on.
    const int64_t localNow = clock_.LocalSeconds(now);
    const int64_t midnight = civil::FloorDivide(localNow, civil::SecondsPerDay) * civil::SecondsPerDay;
    LocalClock convert = clock_;
    const int64_t dayStart = convert.Instant(midnight, std::numeric_limits<int64_t>::min());
    const std::optional<std::pair<int, int>> today = source.RangeFrom(dayStart);
    if (!today) {
        return text + ",\"today\":null}";
    }
    return text + ",\"today\":{\"min\":" + std::to_string(today->first) + ",\"max\":" + std::to_string(today->second)
           + "}}";
}

std::variant<WebLogs::Asked, WebAnswer> WebLogs::Ask(std::span<const WebQueryParser::Parameter> parameters) const
{
    LocalClock convert = clock_;
    const auto parsed = WebQueryParser::Parse(
        parameters, [&convert](int64_t local) { return convert.Instant(local, std::numeric_limits<int64_t>::min()); });
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        return WebAnswer::Refusal(WebAnswer::BadRequest, *reason);
    }
    Asked asked;
    asked.query = std::get<WebQuery>(parsed);
    if (asked.query.log >= logs_.size()) {
        return WebAnswer::Refusal(WebAnswer::NotFound, "no log " + std::to_string(asked.query.log));
    }
    const LogSource& source = *logs_[asked.query.log];
    if (const auto error = source.Error(); error || source.Log() == nullptr) {
        return WebAnswer::Refusal(WebAnswer::Unavailable, source.Name() + ": " + error.value_or("not read yet"));
    }
    // The whole log, from its first reading to its last: the source's own
    // figures, whichever readings Log() holds now.
    const LogTimeline* log = source.Log();
    const std::optional<LogSource::Reading> lastReading = source.LastReading();
    const int64_t first = lastReading ? log->Base() : 0;
    const int64_t last = lastReading ? lastReading->instant : 0;
    asked.from = asked.query.from.value_or(first);
    asked.to = asked.query.to.value_or(last);
    // The readings of the span asked for, read from the log where the
    // source holds only a summary of it.
    logs_[asked.query.log]->Focus(asked.from, asked.to);
    asked.log = source.Log();
    return asked;
}

WebAnswer WebLogs::Readings(std::span<const WebQueryParser::Parameter> parameters) const
{
    const auto asked = Ask(parameters);
    if (const auto* refusal = std::get_if<WebAnswer>(&asked)) {
        return *refusal;
    }
    const Asked& a = std::get<Asked>(asked);
    const auto columns = logs_[a.query.log]->ReadingColumns(a.from, a.to, a.query.points);
    std::string body;
    if (a.query.format == WebQuery::Format::Csv) {
        body = "time,min,max,mean\n";
        for (const auto& c : columns) {
            body += TimeText::Iso(clock_, c.time) + ',' + json::Number(c.min, 0) + ',' + json::Number(c.max, 0) + ','
                    + json::Number(c.mean, MeanDecimals) + '\n';
        }
        return {WebAnswer::Ok, std::string(CsvType), body};
    }
    body = "{\"log\":" + std::to_string(a.query.log) + ",\"from\":" + json::Quote(TimeText::Iso(clock_, a.from))
           + ",\"to\":" + json::Quote(TimeText::Iso(clock_, a.to)) + ",\"points\":[";
    bool first = true;
    for (const auto& c : columns) {
        body += (first ? "{\"time\":" : ",{\"time\":") + json::Quote(TimeText::Iso(clock_, c.time))
                + ",\"min\":" + json::Number(c.min, 0) + ",\"max\":" + json::Number(c.max, 0) + ",\"mean\":"
                + json::Number(c.mean, MeanDecimals) + (c.startsStroke && !first ? ",\"gap\":true}" : "}");
        first = false;
    }
    return {WebAnswer::Ok, std::string(JsonType), body + "]}"};
}

WebAnswer WebLogs::Averages(std::span<const WebQueryParser::Parameter> parameters) const
{
    const auto asked = Ask(parameters);
    if (const auto* refusal = std::get_if<WebAnswer>(&asked)) {
        return *refusal;
    }
    const Asked& a = std::get<Asked>(asked);
    std::string body;
    const bool csv = a.query.format == WebQuery::Format::Csv;
    body = csv ? "time,celsius\n"
               : "{\"log\":" + std::to_string(a.query.log) + ",\"from\":" + json::Quote(TimeText::Iso(clock_, a.from))
                     + ",\"to\":" + json::Quote(TimeText::Iso(clock_, a.to)) + ",\"averages\":[";
    bool first = true;
    logs_[a.query.log]->EachAverage(a.from, a.to, [&](int64_t time, double value, bool startsStroke) {
        if (csv) {
            body += TimeText::Iso(clock_, time) + ',' + ReportAverage(value) + '\n';
        } else {
            body += (first ? "{\"time\":" : ",{\"time\":") + json::Quote(TimeText::Iso(clock_, time))
                    + ",\"celsius\":" + ReportAverage(value) + (startsStroke && !first ? ",\"gap\":true}" : "}");
        }
        first = false;
    });
    return csv ? WebAnswer{WebAnswer::Ok, std::string(CsvType), body}
               : WebAnswer{WebAnswer::Ok, std::string(JsonType), body + "]}"};
}

WebAnswer WebLogs::Chart(std::span<const WebQueryParser::Parameter> parameters) const
{
    const auto asked = Ask(parameters);
    if (const auto* refusal = std::get_if<WebAnswer>(&asked)) {
        return *refusal;
    }
    const Asked& a = std::get<Asked>(asked);
    // Compact rows for the page: [time, min, mean, max, starts a stroke].
    const auto rows = [](const std::vector<LogSeries::Column>& columns, int decimals) {
        std::string text = "[";
        for (size_t i = 0; i < columns.size(); ++i) {
            const auto& c = columns[i];
            text += (i == 0 ? "[" : ",[") + std::to_string(c.time) + ',' + json::Number(c.min, decimals) + ','
                    + json::Number(c.mean, MeanDecimals) + ',' + json::Number(c.max, decimals) + ','
                    + (c.startsStroke && i > 0 ? "1]" : "0]");
        }
        return text + "]";
    };
    const auto readings = logs_[a.query.log]->ReadingColumns(a.from, a.to, a.query.points);
    const auto averages = logs_[a.query.log]->AverageColumns(a.from, a.to, a.query.points);
    return {WebAnswer::Ok, std::string(JsonType),
            "{\"log\":" + std::to_string(a.query.log) + ",\"from\":" + std::to_string(a.from)
                + ",\"to\":" + std::to_string(a.to) + ",\"readings\":" + rows(readings, 0)
                + ",\"averages\":" + rows(averages, AverageDecimals) + "}"};
}

std::string WebLogs::Metrics() const
{
    struct Family {
        const char* name;
        const char* type;
        const char* help;
    };
    static constexpr Family Families[] = {
        {"tervalo_temperature_celsius", "gauge", "The log's last reading."},
        {"tervalo_last_reading_timestamp_seconds", "gauge", "When the last reading was taken."},
        {"tervalo_ten_minute_average_celsius", "gauge", "The last ten-minute average, as the report has it."},
        {"tervalo_log_readings_total", "counter", "Readings in the log."},
        {"tervalo_log_bad_lines_total", "counter", "Lines of the log that are no reading."},
    };
    std::string text;
    for (size_t f = 0; f < std::size(Families); ++f) {
        text += std::string("# HELP ") + Families[f].name + ' ' + Families[f].help + "\n# TYPE " + Families[f].name
                + ' ' + Families[f].type + '\n';
        for (const auto& source : logs_) {
            const LogTimeline* log = source->Log();
            if (log == nullptr || source->Error()) {
                continue;
            }
            const std::optional<LogSource::Reading> last = source->LastReading();
            std::optional<double> average;
            std::string value;
            switch (f) {
            case 0:
                value = last ? std::to_string(last->value) : "";
                break;
            case 1:
                value = last ? std::to_string(last->instant) : "";
                break;
            case 2:
                average = source->LastAverage();
                value = average ? ReportAverage(*average) : "";
                break;
            case 3:
                value = std::to_string(source->ReadingCount());
                break;
            default:
                value = std::to_string(source->BadLines());
            }
            if (!value.empty()) {
                text += std::string(Families[f].name) + "{log=\"" + LabelValue(source->Name()) + "\"} " + value + '\n';
            }
        }
    }
    return text;
}
