#pragma once

// Random logs and a plain description of what a reading of one gives, for
// the tests that hold the parser's ways of reading to the plain reading.

#include "LogError.h"
#include "LogText.h"
#include "WindowAverage.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace logtext {

// Random logs of every shape the logging program or a hand could leave:
// short and long, on and off the mark, with jumps, the three line ends, an
// occasional bad line, a final line break or none.
inline std::string RandomLog(std::mt19937& random, size_t longest)
{
    static const std::vector<std::string> LineEnds{"\r\n", "\r", "\n"};
    static const std::vector<std::string> OddFields{"2x", "", "5 ", " 5", "$1F", "-$5", "+3", "x", "-100", "0x7"};
    const size_t count = random() % longest;
    std::string log;
    int temperature = static_cast<int>(random() % 21) - 10;
    for (size_t i = 0; i < count; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "%02zu:%u%u:%02u", i % 24, static_cast<unsigned>(random() % 6),
                      random() % 3 == 0 ? 0u : static_cast<unsigned>(random() % 10),
                      static_cast<unsigned>(random() % 60));
        temperature += static_cast<int>(random() % 5) - 2;
        if (random() % 8 == 0) {
            temperature += static_cast<int>(random() % 21) - 10;
        }
        char field[8];
        std::snprintf(field, sizeof field, temperature < 0 ? "-%02d" : "%02d", std::abs(temperature));
        const bool odd = random() % 60 == 0;
        log += odd ? logtext::Line(time, OddFields[random() % OddFields.size()]) : logtext::Line(time, field);
        if (i + 1 < count || random() % 2 == 0) {
            log += LineEnds[random() % LineEnds.size()];
        }
    }
    return log;
}

inline std::string Describe(const std::variant<std::vector<WindowAverage>, LogError>& outcome)
{
    if (const auto* error = std::get_if<LogError>(&outcome)) {
        return "error at line " + std::to_string(error->line) + ": " + error->text;
    }
    std::string text;
    for (const WindowAverage& window : std::get<std::vector<WindowAverage>>(outcome)) {
        char average[64];
        std::snprintf(average, sizeof average, " %a\n", window.average);
        text += std::string(window.start.date.data(), window.start.date.size()) + " "
                + std::string(window.start.time.data(), window.start.time.size()) + average;
    }
    return text;
}

}  // namespace logtext
