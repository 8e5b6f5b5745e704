#pragma once

#include <array>
#include <cstdint>
#include <optional>

// Reads the date and time a log line carries in its first 19 characters,
// "dd.MM.yyyy HH:mm:ss", as seconds of the local clock counted from
// 01.01.1970 00:00:00 of that clock (no time zone applied yet). The date
// changes once in some eight thousand lines, so it is read only when its
// characters differ from the line before.
class StampReader {
public:
    static constexpr size_t StampLength = 19;

    // Nothing when the characters are no valid date and time.
    std::optional<int64_t> Read(const char* stamp);

private:
    static constexpr size_t DateLength = 10;

    std::array<char, DateLength> lastDate_{};
    int64_t lastDaySeconds_ = 0;
    bool haveDate_ = false;
};
