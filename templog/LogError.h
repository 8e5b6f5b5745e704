#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Why a log could not be read to its end, with the text the user is shown
// (UTF-8): every reader of the log stops with it, the report and each
// follower alike.
struct LogError {
    enum class Kind {
        LogUnreadable,  // missing, unreadable, cut while read, or held by the logging program
        NotAnInteger,   // a temperature field that is not an integer
    };

    Kind kind;
    std::string text;
    // Of a NotAnInteger error: the log's line, counted from 1; 0 otherwise.
    uint64_t line = 0;

    // fileName is relative to the working directory; the text names the full path.
    static LogError LogUnreadable(std::string_view fileName, int errorNumber);
    // For a reason the system has no error number for.
    static LogError LogUnreadable(std::string_view fileName, std::string_view reason);
    // The log came to an end before the length noted for it: something cut it
    // while it was read.
    static LogError LogChanged(std::string_view fileName);
    // field holds the log's own bytes, which are Windows-1251 text.
    static LogError NotAnInteger(std::string_view field);
};

// A file's error as the user is shown it: head, the file's full path in
// quotes (fileName is relative to the working directory), the system's text
// for errorNumber.
std::string FileErrorText(std::string_view head, std::string_view fileName, int errorNumber);

// The text as the standard error display shows it: a full stop is added when
// the last character sorts above ".", so "... directory" ends in "directory.".
std::string ShownErrorText(std::string_view text);
