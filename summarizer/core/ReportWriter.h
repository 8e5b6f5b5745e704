#pragma once

#include "ReportFile.h"
#include "SummaryError.h"
#include "WindowSink.h"

#include <optional>
#include <string>
#include <string_view>

// Writes the report line by line as the averager hands over its windows, so
// that a run holds a piece of the report, never the whole or its windows.
// The report file is created at the first full piece; the first error is kept
// and later lines are dropped, so that the run can still read the log to its
// end and report a fault there first, as the log comes before the report.
// Nothing replaces the old report until Commit.
class ReportWriter : public WindowSink {
public:
    ReportWriter(std::string_view fileName, char decimalSeparator);

    void WindowClosed(const WindowAverage& window) override;
    // Writes the rest and puts the report in place; or the first error.
    std::optional<SummaryError> Commit();

private:
    // Written as it is made: large enough that system calls cost nothing.
    static constexpr size_t PieceSize = 64 * 1024;

    void WritePiece();

    ReportFile report_;
    char decimalSeparator_;
    bool created_ = false;
    std::optional<SummaryError> error_;
    std::string piece_;
};
