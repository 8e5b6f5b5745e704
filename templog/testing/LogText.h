#pragma once

// Small logs and reports written out for tests.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace logtext {

constexpr std::string_view Date = "14.03.2005";

// A line as the logging program writes it.
inline std::string Line(std::string_view time, std::string_view temperature, std::string_view date = Date)
{
    return std::string(date) + " " + std::string(time) + " " + std::string(temperature);
}

inline std::string Log(const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n")
{
    std::string log;
    for (const std::string& line : lines) {
        log += line;
        log += lineEnd;
    }
    return log;
}

// A report line; the words are Windows-1251 bytes: Дата, Время, Температура.
inline std::string ReportLine(std::string_view time, std::string_view average, std::string_view date = Date)
{
    return "\xC4\xE0\xF2\xE0: " + std::string(date) + " \xC2\xF0\xE5\xEC\xFF: " + std::string(time)
           + " \xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0: " + std::string(average) + "\r\n";
}

inline std::string Report(std::initializer_list<std::string> lines)
{
    std::string report;
    for (const std::string& line : lines) {
        report += line;
    }
    return report;
}

}  // namespace logtext
