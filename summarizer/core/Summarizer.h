#pragma once

#include "SummaryError.h"
#include "WindowAverage.h"

#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

// The summarizing routine and the state that outlives one run: the last
// accepted sample, 0 at start, carried from run to run. A run that fails
// leaves it as it was, like everything else.
class Summarizer {
public:
    using Outcome = std::variant<std::vector<WindowAverage>, SummaryError>;

    static constexpr std::string_view LogFileName = "История.txt";

    // A log held in memory, given whole or as consecutive pieces.
    Outcome Summarize(std::string_view log);
    Outcome Summarize(std::span<const std::string_view> pieces);

    // One run on the working directory: reads the whole log "История.txt",
    // then replaces the report "t.txt". On any error the report is untouched.
    std::optional<SummaryError> Run(char decimalSeparator);

    int LastAccepted() const { return lastAccepted_; }

private:
    int lastAccepted_ = 0;
};
