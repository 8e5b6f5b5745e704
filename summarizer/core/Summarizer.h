#pragma once

#include "LogError.h"
#include "LogFile.h"
#include "LogLayout.h"
#include "ReportError.h"
#include "RunStep.h"
#include "WindowAverage.h"

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

// The summarizing routine and the state that outlives one run: the last
// accepted sample, 0 at start, carried from run to run. A run that fails
// leaves it as it was, like everything else.
//
// A run leaves beside the report what the next run needs to go on from where
// it stopped (StateFileName): the next run reads only the lines the log gained
// since (and the few before them that the last window may still change),
// and rewrites only the report's last lines. Anything that does not match
// (the log or the report replaced, cut or edited, the state unreadable, a
// new version, another decimal separator) makes the run read the whole log and
// replace the whole report, as every run did before; deleting the state costs
// just that one whole run. Either way the report's bytes are the same.
class Summarizer {
public:
    using Outcome = std::variant<std::vector<WindowAverage>, LogError>;

    static constexpr std::string_view LogFileName = LogLayout::FileName;
    static constexpr std::string_view ReportFileName = "t.txt";
    static constexpr std::string_view StateFileName = ".t.txt.state";

    // A log held in memory, given whole or as consecutive pieces.
    Outcome Summarize(std::string_view log);
    Outcome Summarize(std::span<const std::string_view> pieces);

    // One run on the working directory: reads the log "История.txt" (what
    // it gained since the last run, or the whole), then brings the report
    // "t.txt" up to date. On any error the report is left as it was.
    std::optional<ReportError> Run(char decimalSeparator);

    int LastAccepted() const { return lastAccepted_; }
    // Whether the last Run went on from the state rather than reading the
    // whole log.
    bool WentOn() const { return wentOn_; }
    // For tests: called at each step where a killed run would leave its files
    // (throwing from it stops the run there).
    void SetStepHook(std::function<void(RunStep)> hook) { stepHook_ = std::move(hook); }

private:
    std::optional<ReportError> RunWhole(const NotedLog& log, char decimalSeparator);
    // Nothing when the run cannot go on from the state: the whole log is read.
    std::optional<std::optional<ReportError>> GoOn(const NotedLog& log, char decimalSeparator);
    void Step(RunStep step) const;

    int lastAccepted_ = 0;
    bool wentOn_ = false;
    std::function<void(RunStep)> stepHook_;
};
