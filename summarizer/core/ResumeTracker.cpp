/*
 * Cuts the log bytes into lines and feeds them singly, so that the averager can be looked at
 * before and after each one to see which line opened a window. The constructor starts the noting
 * of line ends in the report, and Resume later turns a noted opening into a point with its report
 * offset.
 */
#include "ResumeTracker.h"

ResumeTracker::ResumeTracker(TenMinuteAverager& averager, LogParser& parser, ReportWriter& report, uint64_t offset,
                             uint64_t lines, bool goesOn)
    : averager_(averager), parser_(parser), report_(report), offset_(offset), lineBase_(lines), goesOn_(goesOn)
{
    report_.NoteLineEnds();
}

bool ResumeTracker::Feed(std::string_view bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            // A last line without its end: read at Finish.
            return parser_.Feed(bytes.substr(at));
        }
        // With "ab", CR LF, "cd" the end found at 2 moves to 4, so the pair counts as one line
        // end.
        end += bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
        // Taken before the line is fed, since feeding it may open a window and change the accepted
        // value.
        const bool wasOpen = averager_.WindowOpen();
        const int lastAccepted = averager_.LastAccepted();
        const uint64_t line = parser_.LinesRead() + 1;
        if (!parser_.Feed(bytes.substr(at, end - at))) {
            return false;
        }
        if (averager_.WindowOpen() && averager_.OpenWindowRecords() == 1) {
            Opening opening;
            // Still the line before this one: the fields move on only at the end of the loop.
            opening.point.offset = lineOffset_;
            opening.point.line = lineNumber_;
            opening.point.lastAccepted = lastAccepted;
            opening.afterWindow = wasOpen;
            opening.knownLineBefore = haveLine_;
            opening.windowBefore = report_.Windows();
            opening.firstGoingOn = goesOn_ && !opened_;
            opened_ = true;
            beforeLast_ = last_;
            last_ = opening;
            recordsAfterLast_ = 0;
        } else {
            ++recordsAfterLast_;
        }
        haveLine_ = true;
        lineOffset_ = offset_ + at;
        lineNumber_ = lineBase_ + line;
        at = end;
    }
    return true;
}

std::optional<ResumeTracker::Point> ResumeTracker::Resume(uint64_t linesBeforeFinish) const
{
    const bool finishRead = parser_.LinesRead() > linesBeforeFinish;
    // A line read only at Finish counts as a record after the last opening: even if it opened a
    // window, the averager joins it to the window before, which is last_.
    const std::optional<Opening>& chosen = recordsAfterLast_ > 0 || finishRead ? last_ : beforeLast_;
    if (!chosen || !chosen->knownLineBefore || !(chosen->afterWindow || chosen->firstGoingOn)) {
        return std::nullopt;
    }
    Point point = chosen->point;
    // The report lines of this run begin with this window, so its offset among them is 0.
    if (chosen->firstGoingOn) {
        point.reportOffset = 0;
    } else if (const auto end = report_.LineEnd(chosen->windowBefore)) {
        point.reportOffset = *end;
    } else {
        return std::nullopt;
    }
    return point;
}
