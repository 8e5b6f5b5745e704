#pragma once

#include "SummaryError.h"

#include <optional>
#include <string_view>

// Puts a new report in place of the old one in the working directory, whole or
// not at all: the bytes go to a temporary file beside it, which is flushed to
// the disk and then renamed over the report. A reader sees the old report or
// the new one, never a part, and a failure (a full disk, say) leaves the old
// report as it was. The report keeps the old one's permissions.
std::optional<SummaryError> ReplaceReportFile(std::string_view fileName, std::string_view bytes);
