#pragma once

// Small logs for the chart's tests: readings at a clock that the test moves,
// written as the logging program writes them.

#include "CivilCalendar.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class LogBuilder {
public:
    // 14.03.2005 12:30:05 of the local clock, the first line of most fixtures.
    static constexpr int64_t Start = 12856 * civil::SecondsPerDay + 12 * 3600 + 30 * 60 + 5;

    explicit LogBuilder(int64_t start = Start) : clock_(start) {}

    // count readings, the clock moving 10 and 11 seconds in turn before each
    // but the first, temperature(i) for the i-th of them.
    LogBuilder& Readings(size_t count, const std::function<int(size_t)>& temperature)
    {
        for (size_t i = 0; i < count; ++i) {
            if (!lines_.empty()) {
                clock_ += (lines_.size() % 2 == 0) ? 10 : 11;
            }
            Reading(std::to_string(temperature(i)));
        }
        return *this;
    }
    // One reading now, with the temperature field as given.
    LogBuilder& Reading(const std::string& field)
    {
        lines_.push_back(Stamp(clock_) + " " + (field.size() == 1 ? "0" + field : field));
        return *this;
    }
    LogBuilder& Line(const std::string& line)
    {
        lines_.push_back(line);
        return *this;
    }
    // Moves the clock; negative sets it back.
    LogBuilder& Wait(int64_t seconds)
    {
        clock_ += seconds;
        return *this;
    }

    std::string Text(const std::string& lineEnd = "\r\n", bool finalBreak = true) const
    {
        std::string text;
        for (size_t i = 0; i < lines_.size(); ++i) {
            text += lines_[i];
            if (i + 1 < lines_.size() || finalBreak) {
                text += lineEnd;
            }
        }
        return text;
    }
    size_t LineCount() const { return lines_.size(); }
    int64_t Now() const { return clock_; }

    static std::string Stamp(int64_t localSeconds)
    {
        const int64_t day = civil::FloorDivide(localSeconds, civil::SecondsPerDay);
        const int64_t second = localSeconds - day * civil::SecondsPerDay;
        const CivilDate date = civil::DateFromDays(day);
        char text[32];
        std::snprintf(text, sizeof text, "%02u.%02u.%04d %02d:%02d:%02d", date.day, date.month, date.year,
                      static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                      static_cast<int>(second % 60));
        return text;
    }

private:
    int64_t clock_;
    std::vector<std::string> lines_;
};
