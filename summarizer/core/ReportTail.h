#pragma once

#include "FileDescriptor.h"
#include "LogOs.h"
#include "ReportError.h"
#include "ReportState.h"
#include "RunStep.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The report as a run that goes on finds it: checked against the state the
// last run left, then its lines from the state's rewrite point on replaced in
// place by the new ones, so that a run writes a few lines rather than the whole
// report again.
//
// The lines are replaced by cutting the report after the lines that stay and
// appending the rest with one write, then flushing them to the disk; only then
// is the new state written. A reader so finds whole lines: the old ones, the
// new ones, or for a moment the lines that stay without the rest. Two moments
// are not covered: while the write runs, the kernel raises the file's length a
// page at a time, so a reader at that instant may see the new text up to a
// page boundary, in the middle of a line; and a run killed in that write (or a
// crash before the flush) can leave it so. In every such case the report no
// longer matches the old state (its length, change time or last bytes
// differ), and the next run reads the whole log and replaces the report whole
// by renaming, as a run without a state does. Only renaming a whole copy would
// close those moments, at the price of writing the whole report every run,
// which is what this avoids. A write that fails puts the old lines back.
class ReportTail {
public:
    explicit ReportTail(std::string_view fileName);

    // Opens the report; false when it is not the one the state describes.
    bool Open(const ReportState& state);
    // Replaces the bytes from the state's rewrite point on with lines;
    // step is called where a killed run would leave the report.
    std::optional<ReportError> Replace(std::string_view lines, const std::function<void(RunStep)>& step);

    // After Replace: the report's status, and its bytes from the state's
    // checked start on.
    const templog::os::FileStatus& Status() const { return status_; }
    const std::string& Checked() const { return checked_; }

private:
    std::optional<ReportError> Failed(int errorNumber);
    void PutBack(uint64_t cut, std::string_view oldLines);

    std::string name_;
    FileDescriptor file_{-1};
    templog::os::FileStatus status_;
    uint64_t checkFrom_ = 0;
    uint64_t resume_ = 0;
    std::string checked_;
};
