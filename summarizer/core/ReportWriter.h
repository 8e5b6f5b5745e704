#pragma once

#include "ReportError.h"
#include "ReportFile.h"
#include "WindowSink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writes the report line by line as the averager hands over its windows, so
// that a run holds a piece of the report, never the whole or its windows.
// The report file is created at the first full piece; the first error is kept
// and later lines are dropped, so that the run can still read the log to its
// end and report a fault there first, as the log comes before the report.
// Nothing replaces the old report until Commit.
//
// It also counts the windows and the report's bytes, and notes where the
// lines of the windows from a given one on end, so that a later run can go on
// from one of them.
class ReportWriter : public WindowSink {
public:
    ReportWriter(std::string_view fileName, char decimalSeparator);
    // Into memory instead, for the lines a run adds to a report in place.
    ReportWriter(std::string& lines, char decimalSeparator);

    void WindowClosed(const WindowAverage& window) override;
    // Writes the rest and puts the report in place; or the first error.
    std::optional<ReportError> Commit();

    // The windows written so far, and the report's length.
    uint64_t Windows() const { return windows_; }
    uint64_t Length() const { return length_; }
    // From now on, notes where each window's line ends.
    void NoteLineEnds() { notedFrom_ = windows_; }
    // Where the line of window index (counted from 0) ends, if noted.
    std::optional<uint64_t> LineEnd(uint64_t window) const;

private:
    // Written as it is made: large enough that system calls cost nothing.
    static constexpr size_t PieceSize = 64 * 1024;

    void WritePiece();

    std::optional<ReportFile> report_;  // none when written into memory
    std::string* memory_ = nullptr;
    char decimalSeparator_;
    uint64_t windows_ = 0;
    uint64_t length_ = 0;
    uint64_t notedFrom_ = UINT64_MAX;
    std::vector<uint64_t> lineEnds_;
    bool created_ = false;
    std::optional<ReportError> error_;
    std::string piece_;
};
