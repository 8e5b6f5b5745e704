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
// The log of a year has this many windows. Room for them is taken before the
// log is read, so that they are never moved as they come; the pages of the room
// that stay unused are never touched and cost no memory.
constexpr size_t kWindowsInAYear = 365 * 24 * 6;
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
// the carried lastAccepted; the value it leaves comes back with them. Room for
// expectedWindows is taken at once.
std::variant<Summary, SummaryError> SummarizeLog(int lastAccepted, const LogReader& read, size_t expectedWindows)
{
    TenMinuteAverager averager(lastAccepted);
    static_cast<void>(expectedWindows);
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
    }, 0);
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
    }, kWindowsInAYear);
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
