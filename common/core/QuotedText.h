#pragma once

#include <string>
#include <string_view>

// The text between two marks, as messages and payloads quote names.
// Appended in turn: GCC 12 misreads "'" + std::string&& as an overlapping
// copy (-Wrestrict) once inlined.
inline std::string QuotedText(std::string_view text, char mark)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += mark;
    quoted += text;
    quoted += mark;
    return quoted;
}
