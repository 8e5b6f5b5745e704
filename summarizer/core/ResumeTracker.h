#pragma once

#include "LogParser.h"
#include "ReportWriter.h"
#include "TenMinuteAverager.h"

#include <cstdint>
#include <optional>
#include <string_view>

// Feeds the last part of a log to the parser a line at a time, and notes at
// each record that opens a window what a later run needs to start again just
// before it: the start and number of the line before it (read again as the
// first record, the previous sample of the opening one), the last accepted
// value after that line, and where that window's line starts in the report.
//
// A run goes on from the window that was still open at its end, or from the
// one before when the last record opened a window alone (the log might end
// there, and the record join the window before). The windows before it are
// final: no record added later changes them.
class ResumeTracker {
public:
    // Where a later run starts again; offsets absolute, line counted from 1.
    struct Point {
        uint64_t offset = 0;
        uint64_t line = 0;
        int lastAccepted = 0;
        uint64_t reportOffset = 0;  // from the start of what report wrote
    };

    // offset: where the bytes fed start in the log, at a line start; lines:
    // the lines before it. goesOn: the run goes on from a point, so the first
    // window it opens went on from a window before.
    ResumeTracker(TenMinuteAverager& averager, LogParser& parser, ReportWriter& report, uint64_t offset, uint64_t lines,
                  bool goesOn);

    // The log from the offset given on; false when a line failed.
    bool Feed(std::string_view bytes);
    // After the parser's Finish; linesBeforeFinish: its LinesRead before.
    std::optional<Point> Resume(uint64_t linesBeforeFinish) const;

private:
    struct Opening {
        Point point;
        bool afterWindow = false;  // a window was open before: it is not the first
        bool knownLineBefore = false;
        uint64_t windowBefore = 0;  // the index of the window before, whose line ends where this one's starts
        bool firstGoingOn = false;
    };

    TenMinuteAverager& averager_;
    LogParser& parser_;
    ReportWriter& report_;
    uint64_t offset_;
    uint64_t lineBase_;
    bool goesOn_;
    bool opened_ = false;
    std::optional<Opening> last_;
    std::optional<Opening> beforeLast_;
    uint64_t recordsAfterLast_ = 0;
    bool haveLine_ = false;
    uint64_t lineOffset_ = 0;  // of the last line fed
    uint64_t lineNumber_ = 0;
};
