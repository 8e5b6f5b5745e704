#include "ReportText.h"

#include "AverageText.h"

#include <algorithm>
#include <string_view>

namespace {

// "Дата: ", " Время: " and " Температура: " in Windows-1251.
constexpr std::string_view kDateWord = "\xC4\xE0\xF2\xE0: ";
constexpr std::string_view kTimeWord = " \xC2\xF0\xE5\xEC\xFF: ";
constexpr std::string_view kTemperatureWord = " \xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0: ";
constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kLongestLine = kDateWord.size() + LogStamp{}.date.size() + kTimeWord.size() + LogStamp{}.time.size()
                                + kTemperatureWord.size() + kLongestAverageText + kLineEnd.size();
constexpr size_t kUsualLine = kLongestLine - kLongestAverageText + 5;  // "-12,3"

char* Write(std::string_view text, char* out)
{
    return std::copy(text.begin(), text.end(), out);
}

}  // namespace

void AppendReportLine(std::string& report, const WindowAverage& window, char decimalSeparator)
{
    char line[kLongestLine];
    char* out = Write(kDateWord, line);
    out = std::copy(window.start.date.begin(), window.start.date.end(), out);
    out = Write(kTimeWord, out);
    out = std::copy(window.start.time.begin(), window.start.time.end(), out);
    out = Write(kTemperatureWord, out);
    out = WriteAverageText(window.average, decimalSeparator, out);
    out = Write(kLineEnd, out);
    report.append(line, out);
}

std::string ReportText(const std::vector<WindowAverage>& windows, char decimalSeparator)
{
    std::string report;
    report.reserve(windows.size() * kUsualLine);
    for (const WindowAverage& window : windows) {
        AppendReportLine(report, window, decimalSeparator);
    }
    return report;
}
