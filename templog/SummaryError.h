#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Why a run stopped, with the text the user is shown (UTF-8).
struct SummaryError {
    enum class Kind {
        LogUnreadable,     // missing, unreadable, cut while read, or held by the logging program
        NotAnInteger,      // a temperature field that is not an integer
        ReportUnwritable,  // the report could not be created, written or put in place
    };

    Kind kind;
    std::string text;
    // Of a NotAnInteger error: the log's line, counted from 1; 0 otherwise.
    uint64_t line = 0;

    // fileName is relative to the working directory; the text names the full path.
    static SummaryError LogUnreadable(std::string_view fileName, int errorNumber);
    // For a reason the system has no error number for.
    static SummaryError LogUnreadable(std::string_view fileName, std::string_view reason);
    // The log came to an end before the length noted for it: something cut it
    // while it was read.
    static SummaryError LogChanged(std::string_view fileName);
    // field holds the log's own bytes, which are Windows-1251 text.
    static SummaryError NotAnInteger(std::string_view field);
    static SummaryError ReportUnwritable(std::string_view fileName, int errorNumber);
};

// The text as the standard error display shows it: a full stop is added when
// the last character sorts above ".", so "... directory" ends in "directory.".
std::string ShownErrorText(std::string_view text);
