#include "Summarizer.h"

#include "LogFile.h"
#include "LogParser.h"
#include "ReportFile.h"
#include "ReportText.h"
#include "TenMinuteAverager.h"

#include <functional>
#include <utility>

namespace {

constexpr std::string_view kLogFileName = "История.txt";
constexpr std::string_view kReportFileName = "t.txt";
constexpr size_t kReportPieceSize = 64 * 1024; // written as it is made, never held whole

std::optional<SummaryError> WriteReport(const std::vector<WindowAverage>& windows, char decimalSeparator)
{
    ReportFile report(kReportFileName);
    if (auto error = report.Create()) {
        return error;
    }
    std::string piece;
    for (const WindowAverage& window : windows) {
        AppendReportLine(piece, window, decimalSeparator);
        if (piece.size() >= kReportPieceSize) {
            if (auto error = report.Append(piece)) {
                return error;
            }
            piece.clear();
        }
    }
    if (auto error = report.Append(piece)) {
        return error;
    }
    return report.Commit();
}

using PieceConsumer = std::function<bool(std::string_view)>;
using LogReader = std::function<std::optional<SummaryError>(const PieceConsumer&)>;

struct Summary {
    std::vector<WindowAverage> windows;
    int lastAccepted = 0;
};

// The windows of a log that read hands over piece by piece, starting from
// the carried lastAccepted; the value it leaves comes back with them.
std::variant<Summary, SummaryError> SummarizeLog(int lastAccepted, const LogReader& read)
{
    TenMinuteAverager averager(lastAccepted);
    LogParser parser(averager);
    if (auto error = read([&parser](std::string_view piece) { return parser.Feed(piece); })) {
        return *error;
    }
    if (!parser.Finish()) {
        return *parser.Error();
    }
    return Summary{averager.TakeWindows(), averager.LastAccepted()};
}

} // namespace

Summarizer::Outcome Summarizer::Summarize(std::string_view log)
{
    return Summarize(std::span<const std::string_view>(&log, 1));
}

Summarizer::Outcome Summarizer::Summarize(std::span<const std::string_view> pieces)
{
    auto outcome = SummarizeLog(lastAccepted_, [pieces](const PieceConsumer& consume) {
        for (std::string_view piece : pieces) {
            if (!consume(piece)) {
                break;
            }
        }
        return std::optional<SummaryError>();
    });
    if (auto* error = std::get_if<SummaryError>(&outcome)) {
        return std::move(*error);
    }
    Summary& summary = std::get<Summary>(outcome);
    lastAccepted_ = summary.lastAccepted;
    return std::move(summary.windows);
}

std::optional<SummaryError> Summarizer::Run(char decimalSeparator)
{
    auto outcome = SummarizeLog(lastAccepted_, [](const PieceConsumer& consume) {
        return ReadLogFile(kLogFileName, consume);
    });
    if (auto* error = std::get_if<SummaryError>(&outcome)) {
        return std::move(*error);
    }
    const Summary& summary = std::get<Summary>(outcome);
    if (auto error = WriteReport(summary.windows, decimalSeparator)) {
        return error;
    }
    lastAccepted_ = summary.lastAccepted;
    return std::nullopt;
}
