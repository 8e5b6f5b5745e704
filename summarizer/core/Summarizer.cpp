#include "Summarizer.h"

#include "ContentHash.h"
#include "LogOs.h"
#include "LogParser.h"
#include "LogPoint.h"
#include "ProgramVersion.h"
#include "ReportFile.h"
#include "ReportState.h"
#include "ReportTail.h"
#include "ReportWriter.h"
#include "ResumeTracker.h"
#include "TenMinuteAverager.h"

#include <algorithm>
#include <string>
#include <utility>

namespace os = templog::os;

namespace {

// A whole run reads its log's last bytes a line at a time to find where the
// next run goes on: enough for the last windows of any log the logging program
// writes (a window is some 57 lines of 25 bytes).
constexpr uint64_t TrackedSpan = 64 * 1024;
// A run that would go on over more than this (the log grew by months since)
// reads the whole log instead: the new lines are held in memory.
constexpr uint64_t LargestGoOn = 16 * 1024 * 1024;
// A state is a few hundred bytes; anything longer is not one.
constexpr size_t LargestState = 4096;

std::string_view View(const std::string& bytes, uint64_t from)
{
    return std::string_view(bytes).substr(static_cast<size_t>(from));
}

std::optional<ReportState> LoadState()
{
    const std::string name(Summarizer::StateFileName);
    int error = 0;
    const FileDescriptor file(os::Open(name, {.noFollow = true}, error));
    if (!file.IsOpen()) {
        return std::nullopt;
    }
    std::string text(LargestState + 1, '\0');
    size_t length = 0;
    while (length < text.size()) {
        const int64_t got = os::ReadAt(file.get(), text.data() + length, text.size() - length, length, error);
        if (got <= 0) {
            if (got < 0) {
                return std::nullopt;
            }
            break;
        }
        length += static_cast<size_t>(got);
    }
    if (length > LargestState) {
        return std::nullopt;
    }
    text.resize(length);
    return ReportState::Parse(text);
}

// Replaced whole, like the report; without a state to leave, the old one goes.
// A state that cannot be written costs the next run a whole run, nothing more.
void SaveState(const std::optional<ReportState>& state)
{
    const std::string name(Summarizer::StateFileName);
    if (state) {
        ReportFile file(name);
        if (!file.Create() && !file.Append(state->Text()) && !file.Commit()) {
            return;
        }
    }
    os::Remove(name);
}

// Past the first line end in bytes, a CR LF taken whole; bytes.size() if none.
size_t AfterFirstLineEnd(std::string_view bytes)
{
    const size_t end = bytes.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        return bytes.size();
    }
    return end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
}

void NoteReport(ReportState& state, const os::FileStatus& status)
{
    state.reportDevice = status.device;
    state.reportInode = status.inode;
    state.reportLength = status.size;
    state.reportChangeSeconds = status.changeSeconds;
    state.reportChangeNanoseconds = status.changeNanoseconds;
    state.reportModifySeconds = status.modifySeconds;
    state.reportModifyNanoseconds = status.modifyNanoseconds;
}

// The report just put in place, noted from reportResume (set) on.
bool NoteNewReport(ReportState& state, uint64_t length)
{
    const std::string name(Summarizer::ReportFileName);
    int error = 0;
    const FileDescriptor file(os::Open(name, {.noFollow = true}, error));
    os::FileStatus status;
    if (!file.IsOpen() || os::Status(file.get(), status) != 0 || !status.regular || status.size != length
        || state.reportResume > length) {
        return false;
    }
    NoteReport(state, status);
    // The report's bytes before where the next run rewrites it are checked
    // as a log's are before a point: some TailSpan of them, with all after.
    state.reportCheckFrom = LogPoint::TailFrom(state.reportResume);
    std::string checked(static_cast<size_t>(length - state.reportCheckFrom), '\0');
    size_t got = 0;
    while (got < checked.size()) {
        const int64_t read =
            os::ReadAt(file.get(), checked.data() + got, checked.size() - got, state.reportCheckFrom + got, error);
        if (read <= 0) {
            return false;
        }
        got += static_cast<size_t>(read);
    }
    state.reportTailHash = ContentHash(checked);
    return true;
}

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

std::optional<ReportError> Summarizer::Run(char decimalSeparator)
{
    wentOn_ = false;
    // Runs in one folder take turns: two reports rewritten in place at once
    // would mix their lines.
    const os::FolderTurnHandle turn = os::TakeFolderTurn();
    NotedLog log;
    if (auto error = OpenNotedLog(LogFileName, log)) {
        return error;
    }
    if (auto done = GoOn(log, decimalSeparator)) {
        return std::move(*done);
    }
    return RunWhole(log, decimalSeparator);
}

std::optional<ReportError> Summarizer::RunWhole(const NotedLog& log, char decimalSeparator)
{
    // Each line of the report is written as its window closes: a run holds
    // neither the log nor its windows.
    ReportWriter report(ReportFileName, decimalSeparator);
    TenMinuteAverager averager(lastAccepted_, &report);
    LogParser parser(averager);
    // All but the last bytes at full speed, from the first line start among
    // those; then those a line at a time.
    const uint64_t tailFrom = log.length > TrackedSpan ? log.length - TrackedSpan : 0;
    std::string tail;
    if (auto error = ReadNotedLog(LogFileName, log, tailFrom, log.length, tail)) {
        return error;
    }
    const uint64_t tracked = tailFrom == 0 ? 0 : tailFrom + AfterFirstLineEnd(tail);
    auto read = ParseNotedLog(LogFileName, log, 0, tracked, parser);
    if (auto* error = std::get_if<LogError>(&read)) {
        return std::move(*error);
    }
    if (parser.Error()) {
        return parser.Error();
    }
    ResumeTracker tracker(averager, parser, report, tracked, 0, false);
    if (!tracker.Feed(View(tail, tracked - tailFrom))) {
        return parser.Error();
    }
    const uint64_t linesBeforeFinish = parser.LinesRead();
    if (!parser.Finish()) {
        return parser.Error();
    }
    if (auto error = report.Commit()) {
        return error;
    }
    Step(RunStep::ReportReplaced);
    const int firstLastAccepted = lastAccepted_;
    lastAccepted_ = averager.LastAccepted();

    std::optional<ReportState> state;
    if (const auto point = tracker.Resume(linesBeforeFinish)) {
        ReportState next;
        next.version = ProgramVersion;
        next.decimalSeparator = decimalSeparator;
        next.firstLastAccepted = firstLastAccepted;
        next.dependsOnFirst = averager.FirstWindowTookCarried();
        next.resumeOffset = point->offset;
        next.resumeLine = point->line;
        next.lastAccepted = point->lastAccepted;
        next.reportResume = point->reportOffset;
        // The log checked from before the resume point to its end: the
        // lines the next run reads again are checked too.
        const std::optional<LogPoint> noted =
            LogPoint::Note(LogFileName, log, log.length, std::max(tailFrom, LogPoint::TailFrom(point->offset)));
        if (noted && NoteNewReport(next, report.Length())) {
            next.log = *noted;
            state = next;
        }
    }
    SaveState(state);
    return std::nullopt;
}

std::optional<std::optional<ReportError>> Summarizer::GoOn(const NotedLog& log, char decimalSeparator)
{
    using Done = std::optional<ReportError>;
    const std::optional<ReportState> state = LoadState();
    if (!state || state->version != ProgramVersion || state->decimalSeparator != decimalSeparator
        || (state->dependsOnFirst && state->firstLastAccepted != lastAccepted_)) {
        return std::nullopt;
    }
    // The same log, grown or as it was, with the same bytes where they were checked.
    const LogPoint& noted = state->log;
    if (noted.checkFrom > state->resumeOffset || state->resumeOffset >= noted.length || state->resumeLine == 0
        || log.length < noted.length || log.length - noted.checkFrom > LargestGoOn || !noted.Fits(LogFileName, log)) {
        return std::nullopt;
    }
    std::string bytes;
    if (ReadNotedLog(LogFileName, log, noted.checkFrom, log.length, bytes)
        || bytes.size() != log.length - noted.checkFrom) {
        return std::nullopt;
    }
    // The resume point starts a line.
    const std::string_view checked(bytes);
    const uint64_t resumeAt = state->resumeOffset - noted.checkFrom;
    if (state->resumeOffset > 0
        && (resumeAt == 0 || (checked[resumeAt - 1] != '\r' && checked[resumeAt - 1] != '\n')
            || (checked[resumeAt - 1] == '\r' && checked[resumeAt] == '\n'))) {
        return std::nullopt;
    }
    ReportTail tail(ReportFileName);
    if (!tail.Open(*state)) {
        return std::nullopt;
    }

    // The averager as it stood before the line at the resume point: that line
    // is read again as the previous sample of the one that opens the window.
    std::string lines;
    ReportWriter report(lines, decimalSeparator);
    TenMinuteAverager averager(state->lastAccepted, &report);
    LogParser parser(averager);
    const uint64_t linesBefore = state->resumeLine - 1;
    ResumeTracker tracker(averager, parser, report, state->resumeOffset, linesBefore, true);
    const auto failed = [&parser, linesBefore] {
        LogError error = *parser.Error();
        error.line += linesBefore;
        return Done(std::move(error));
    };
    if (!tracker.Feed(View(bytes, resumeAt))) {
        return failed();
    }
    const uint64_t linesBeforeFinish = parser.LinesRead();
    if (!parser.Finish()) {
        return failed();
    }
    report.Commit();
    if (auto error = tail.Replace(lines, stepHook_)) {
        return Done(std::move(error));
    }
    lastAccepted_ = averager.LastAccepted();
    wentOn_ = true;

    std::optional<ReportState> kept;
    if (const auto point = tracker.Resume(linesBeforeFinish)) {
        ReportState next = *state;
        next.resumeOffset = point->offset;
        next.resumeLine = point->line;
        next.lastAccepted = point->lastAccepted;
        const std::optional<LogPoint> grown =
            LogPoint::Note(LogFileName, log, log.length, std::max(noted.checkFrom, LogPoint::TailFrom(point->offset)));
        NoteReport(next, tail.Status());
        next.reportResume = state->reportResume + point->reportOffset;
        next.reportCheckFrom = std::max(state->reportCheckFrom, LogPoint::TailFrom(next.reportResume));
        next.reportTailHash = ContentHash(View(tail.Checked(), next.reportCheckFrom - state->reportCheckFrom));
        if (grown && state->reportCheckFrom + tail.Checked().size() == next.reportLength) {
            next.log = *grown;
            kept = next;
        }
    }
    SaveState(kept);
    return Done();
}

void Summarizer::Step(RunStep step) const
{
    if (stepHook_) {
        stepHook_(step);
    }
}
