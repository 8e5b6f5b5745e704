#include "ReportState.h"

#include "KeptStateText.h"

namespace {

constexpr std::string_view Heading = "averlin report state 1";

// Each field under its name, in the order written.
template <typename State, typename Visit>
void VisitFields(State& state, Visit&& visit)
{
    visit("version", state.version);
    visit("decimal-separator", state.decimalSeparator);
    visit("first-last-accepted", state.firstLastAccepted);
    visit("depends-on-first", state.dependsOnFirst);
    visit("log-device", state.log.device);
    visit("log-inode", state.log.inode);
    visit("log-length", state.log.length);
    visit("log-head-hash", state.log.headHash);
    visit("log-check-from", state.log.checkFrom);
    visit("log-tail-hash", state.log.tailHash);
    visit("resume-offset", state.resumeOffset);
    visit("resume-line", state.resumeLine);
    visit("last-accepted", state.lastAccepted);
    visit("report-device", state.reportDevice);
    visit("report-inode", state.reportInode);
    visit("report-length", state.reportLength);
    visit("report-change-seconds", state.reportChangeSeconds);
    visit("report-change-nanoseconds", state.reportChangeNanoseconds);
    visit("report-modify-seconds", state.reportModifySeconds);
    visit("report-modify-nanoseconds", state.reportModifyNanoseconds);
    visit("report-resume", state.reportResume);
    visit("report-check-from", state.reportCheckFrom);
    visit("report-tail-hash", state.reportTailHash);
}

}  // namespace

std::string ReportState::Text() const
{
    KeptStateText text(Heading);
    VisitFields(*this, [&text](std::string_view name, const auto& value) { text.Write(name, value); });
    return text.Sealed();
}

std::optional<ReportState> ReportState::Parse(std::string_view text)
{
    KeptStateText::Reader reader(text, Heading);
    ReportState state;
    VisitFields(state, [&reader](std::string_view name, auto& value) { reader.Read(name, value); });
    // Only the very bytes Text writes: no second spelling of a number.
    if (!reader.Good() || state.Text() != text) {
        return std::nullopt;
    }
    return state;
}
