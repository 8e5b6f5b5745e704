#include "ReportText.h"

#include "AverageText.h"

#include <string_view>

namespace {

// "Дата: ", " Время: " and " Температура: " in Windows-1251.
constexpr char kDateWord[] = "\xC4\xE0\xF2\xE0: ";
constexpr char kTimeWord[] = " \xC2\xF0\xE5\xEC\xFF: ";
constexpr char kTemperatureWord[] = " \xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0: ";
constexpr char kLineEnd[] = "\r\n";
constexpr size_t kLongestAverage = 8; // "-99,9" or "999,0", with room to spare

std::string_view View(const auto& characters)
{
    return {characters.data(), characters.size()};
}

} // namespace

std::string ReportText(const std::vector<WindowAverage>& windows, char decimalSeparator)
{
    constexpr size_t lineSize = sizeof kDateWord + sizeof kTimeWord + sizeof kTemperatureWord
        + sizeof kLineEnd + LogStamp{}.date.size() + LogStamp{}.time.size() + kLongestAverage;
    std::string report;
    report.reserve(windows.size() * lineSize);
    for (const WindowAverage& window : windows) {
        report += kDateWord;
        report += View(window.start.date);
        report += kTimeWord;
        report += View(window.start.time);
        report += kTemperatureWord;
        report += AverageText(window.average, decimalSeparator);
        report += kLineEnd;
    }
    return report;
}
