#include "Summarizer.h"

#include "LogFile.h"
#include "LogParser.h"
#include "ReportWriter.h"
#include "TenMinuteAverager.h"

#include <utility>

namespace {

constexpr std::string_view ReportFileName = "t.txt";

}  // namespace

Summarizer::Outcome Summarizer::Summarize(std::string_view log)
{
    return Summarize(std::span<const std::string_view>(&log, 1));
}

Summarizer::Outcome Summarizer::Summarize(std::span<const std::string_view> pieces)
{
    TenMinuteAverager averager(lastAccepted_);
    LogParser parser(averager);
    for (std::string_view piece : pieces) {
        if (!parser.Feed(piece)) {
            break;
        }
    }
    if (!parser.Finish()) {
        return *parser.Error();
    }
    lastAccepted_ = averager.LastAccepted();
    return averager.TakeWindows();
}

std::optional<SummaryError> Summarizer::Run(char decimalSeparator)
{
    // Each line of the report is written as its window closes: a run holds
    // neither the log nor its windows.
    ReportWriter report(ReportFileName, decimalSeparator);
    TenMinuteAverager averager(lastAccepted_, &report);
    LogParser parser(averager);
    auto read = ParseLogFileFrom(LogFileName, 0, parser);
    if (auto* error = std::get_if<SummaryError>(&read)) {
        return std::move(*error);
    }
    if (!parser.Finish()) {
        return parser.Error();
    }
    if (auto error = report.Commit()) {
        return error;
    }
    lastAccepted_ = averager.LastAccepted();
    return std::nullopt;
}
