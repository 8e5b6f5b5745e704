#pragma once

#include "LogError.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Why a report's run stopped, with the text the user is shown (UTF-8): the
// log's own error, or a report that could not be written.
struct ReportError {
    enum class Kind {
        Log,               // the log could not be read to its end (LogError)
        ReportUnwritable,  // the report could not be created, written or put in place
    };

    Kind kind = Kind::Log;
    std::string text;
    // Of a bad line: the log's line, counted from 1; 0 otherwise.
    uint64_t line = 0;

    // A log's error stops the run as it is: taken wherever a run returns one.
    ReportError(const LogError& error) : text(error.text), line(error.line) {}

    // fileName is relative to the working directory; the text names the full path.
    static ReportError ReportUnwritable(std::string_view fileName, int errorNumber);

private:
    ReportError(Kind kind, std::string text) : kind(kind), text(std::move(text)) {}
};
