#pragma once

#include "FileDescriptor.h"
#include "ReportError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A new report that takes the place of the old one in the working directory
// whole or not at all. Its bytes go to a temporary file beside the report,
// which Commit flushes to the disk and renames over it: a reader sees the old
// report or the new one, never a part, and a failure (a full disk, say) leaves
// the old report as it was. The new report keeps the old one's permissions. A
// report not committed leaves nothing behind; what a killed run left behind
// is removed by the next.
class ReportFile {
public:
    explicit ReportFile(std::string_view fileName);
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    std::optional<ReportError> Create();
    std::optional<ReportError> Append(std::string_view bytes);
    std::optional<ReportError> Commit();

private:
    void RemoveLeftovers() const;
    std::optional<ReportError> Failed(int errorNumber);

    std::string name_;
    std::string temporaryName_;
    FileDescriptor file_{-1};
    uint64_t written_ = 0;
    uint64_t startedToDisk_ = 0;
    bool committed_ = false;
};
