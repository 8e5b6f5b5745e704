#pragma once

// A plain reading of the routine for tests and the fuzz target to compare the
// single-pass averager and the piecewise line splitter with: the whole log
// split into strings, the fields taken from each, then the start search and
// the end scan over the arrays. Where the scans would run past the last
// record, it yields no window. Slow, and meant to be obviously right.

#include "IntegerText.h"
#include "LogError.h"
#include "WindowAverage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace reference {

struct Window {
    size_t first = 0;
    size_t last = 0;
    double average = 0.0;
};

inline std::vector<std::string> SplitLines(std::string_view log)
{
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < log.size()) {
        const size_t lineEnd = log.find_first_of("\r\n", i);
        if (lineEnd == std::string_view::npos) {
            lines.emplace_back(log.substr(i));
            break;
        }
        lines.emplace_back(log.substr(i, lineEnd - i));
        i = lineEnd + 1;
        if (log[lineEnd] == '\r' && i < log.size() && log[i] == '\n') {
            ++i;
        }
    }
    return lines;
}

// The windows by index, and lastAccepted carried through them.
inline std::vector<Window> ScanWindows(const std::vector<bool>& onMark, const std::vector<int>& temps,
                                       int& lastAccepted)
{
    std::vector<Window> windows;
    const auto n = static_cast<int64_t>(onMark.size());
    int64_t i = 0;
    while (i < n - 1) {
        int64_t start = 0;
        do {
            if (i >= n) {
                return windows;
            }
            if (i == 0) {
                start = 1;
            }
            if (onMark[i]) {
                start = i;
            }
            ++i;
        } while (start == 0);
        if (i >= n) {
            return windows;
        }
        int64_t end = 0;
        bool leftMark = false;
        do {
            if (!onMark[i]) {
                leftMark = true;
            }
            if (i > n - 3) {
                end = n - 1;
            }
            if (onMark[i] && leftMark) {
                end = i - 1;
            } else {
                ++i;
            }
        } while (end == 0);
        int64_t sum = 0;
        for (int64_t j = start; j <= end; ++j) {
            if (std::llabs(int64_t{temps[j - 1]} - temps[j]) <= 2) {
                lastAccepted = temps[j];
            }
            sum += lastAccepted;
        }
        const long double average = static_cast<long double>(sum) / static_cast<long double>(end - start + 1);
        windows.push_back({static_cast<size_t>(start), static_cast<size_t>(end), static_cast<double>(average)});
    }
    return windows;
}

inline std::variant<std::vector<WindowAverage>, LogError> Summarize(std::string_view log, int& lastAccepted)
{
    const std::vector<std::string> lines = SplitLines(log);
    std::vector<bool> onMark;
    std::vector<int> temps;
    for (const std::string& line : lines) {
        const std::string field = line.size() > 20 ? line.substr(20, 3) : std::string();
        const auto temperature = ParseInteger(field);
        if (!temperature) {
            LogError error = LogError::NotAnInteger(field);
            error.line = temps.size() + 1;
            return error;
        }
        temps.push_back(*temperature);
        onMark.push_back(line[15] == '0');
    }
    int carried = lastAccepted;
    std::vector<WindowAverage> averages;
    for (const Window& window : ScanWindows(onMark, temps, carried)) {
        WindowAverage average;
        std::memcpy(average.start.date.data(), lines[window.first].data(), average.start.date.size());
        std::memcpy(average.start.time.data(), lines[window.first].data() + 11, average.start.time.size());
        average.average = window.average;
        averages.push_back(average);
    }
    lastAccepted = carried;
    return averages;
}

// The same windows (start and average) or the same error (text and line).
inline bool Same(const std::variant<std::vector<WindowAverage>, LogError>& outcome,
                 const std::variant<std::vector<WindowAverage>, LogError>& expected)
{
    if (outcome.index() != expected.index()) {
        return false;
    }
    if (const auto* error = std::get_if<LogError>(&outcome)) {
        return error->text == std::get<LogError>(expected).text && error->line == std::get<LogError>(expected).line;
    }
    const auto& windows = std::get<std::vector<WindowAverage>>(outcome);
    const auto& expectedWindows = std::get<std::vector<WindowAverage>>(expected);
    if (windows.size() != expectedWindows.size()) {
        return false;
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].start.date != expectedWindows[i].start.date
            || windows[i].start.time != expectedWindows[i].start.time
            || windows[i].average != expectedWindows[i].average) {
            return false;
        }
    }
    return true;
}

}  // namespace reference
