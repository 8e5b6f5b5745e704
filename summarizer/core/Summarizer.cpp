#include "Summarizer.h"

#include "LogFile.h"
#include "LogParser.h"
#include "ReportFile.h"
#include "ReportText.h"
#include "TenMinuteAverager.h"

namespace {

constexpr std::string_view kLogFileName = "История.txt";
constexpr std::string_view kReportFileName = "t.txt";

} // namespace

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
    TenMinuteAverager averager(lastAccepted_);
    LogParser parser(averager);
    if (auto error = ReadLogFile(kLogFileName, [&parser](std::string_view piece) { return parser.Feed(piece); })) {
        return error;
    }
    if (!parser.Finish()) {
        return parser.Error();
    }
    if (auto error = ReplaceReportFile(kReportFileName, ReportText(averager.TakeWindows(), decimalSeparator))) {
        return error;
    }
    lastAccepted_ = averager.LastAccepted();
    return std::nullopt;
}
