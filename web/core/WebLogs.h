#pragma once

#include "LocalClock.h"
#include "LogSource.h"
#include "WebAnswer.h"
#include "WebQuery.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The logs as the page, the data routes and the metrics show them, worked
// out on the thread that follows the logs (no lock: the logs change there).
class WebLogs {
public:
    using Clock = std::function<int64_t()>;  // now, seconds since the epoch

    // The logger writes a reading every 10.5 s; three cycles without one
    // mean it stopped (or its chip or port did).
    static constexpr double CycleSeconds = 10.5;
    static constexpr double StaleAfterSeconds = 3 * CycleSeconds;

    WebLogs(std::vector<std::unique_ptr<LogSource>> logs, LocalClock clock, Clock now);

    // Called whenever any log changed, with the new status.
    void SetChanged(std::function<void(std::string status)> changed);

    // Every log's name, state, last reading, age and today's extremes (JSON).
    std::string Status() const;
    WebAnswer Readings(std::span<const WebQueryParser::Parameter> parameters) const;
    WebAnswer Averages(std::span<const WebQueryParser::Parameter> parameters) const;
    // Readings and averages together, both cut to the page's width.
    WebAnswer Chart(std::span<const WebQueryParser::Parameter> parameters) const;
    // The Prometheus text format; a log that cannot be read is left out.
    std::string Metrics() const;

private:
    struct Asked {
        const LogTimeline* log = nullptr;
        WebQuery query;
        int64_t from = 0;
        int64_t to = 0;
    };
    // The query, its log and its span (the whole log when not given), or
    // the refusal.
    std::variant<Asked, WebAnswer> Ask(std::span<const WebQueryParser::Parameter> parameters) const;
    std::string LogStatus(size_t index, int64_t now) const;

    std::vector<std::unique_ptr<LogSource>> logs_;
    LocalClock clock_;
    Clock now_;
};
