/*
 * Turns windows into the report's bytes: AppendReportLine builds one line in a stack buffer and
 * appends it, and ReportText does so for each window of a vector, in order. The fixed words are
 * spelled out as Windows-1251 bytes, so they do not depend on the source file's encoding. Neither
 * function keeps state between calls.
 */
#include "ReportText.h"

#include "AverageText.h"

#include <algorithm>
#include <string_view>

namespace {

// "Дата: ", " Время: " and " Температура: " in Windows-1251.
constexpr std::string_view DateWord = "\xC4\xE0\xF2\xE0: ";
constexpr std::string_view TimeWord = " \xC2\xF0\xE5\xEC\xFF: ";
constexpr std::string_view TemperatureWord = " \xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0: ";
constexpr std::string_view LineEnd = "\r\n";
// Sizes the line buffer, which is filled without bounds checks, so every part written into it must
// be counted here.
constexpr size_t LongestLine = DateWord.size() + LogStamp{}.date.size() + TimeWord.size() + LogStamp{}.time.size()
                               + TemperatureWord.size() + LongestAverageText + LineEnd.size();
// Only an estimate for reserving memory: a longer average just makes the string grow.
constexpr size_t UsualLine = LongestLine - LongestAverageText + 5;  // "-12,3"

char* Write(std::string_view text, char* out)
{
    return std::copy(text.begin(), text.end(), out);
}

}  // namespace

void AppendReportLine(std::string& report, const WindowAverage& window, char decimalSeparator)
{
    char line[LongestLine];
    char* out = Write(DateWord, line);
    out = std::copy(window.start.date.begin(), window.start.date.end(), out);
    out = Write(TimeWord, out);
    out = std::copy(window.start.time.begin(), window.start.time.end(), out);
    out = Write(TemperatureWord, out);
    out = WriteAverageText(window.average, decimalSeparator, out);
    out = Write(LineEnd, out);
    report.append(line, out);
}

std::string ReportText(const std::vector<WindowAverage>& windows, char decimalSeparator)
{
    std::string report;
    report.reserve(windows.size() * UsualLine);
    for (const WindowAverage& window : windows) {
        AppendReportLine(report, window, decimalSeparator);
    }
    return report;
}
