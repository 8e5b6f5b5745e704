#pragma once

#include "SummaryError.h"

#include <functional>
#include <optional>
#include <string_view>

// Reads the log in the working directory piece by piece into consume, which
// returns false to stop early. The log is held under an exclusive, non-waiting
// flock for the whole load, the same lock the logging program takes for an
// append: when it holds the log, the load fails at once, as when the log is
// missing.
std::optional<SummaryError> ReadLogFile(std::string_view fileName,
    const std::function<bool(std::string_view)>& consume);
