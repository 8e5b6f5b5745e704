// Any bytes as a log, in pieces of any size with the chart shown after each:
// no crash, and the same readings, averages and bad line as the report
// routine on the whole. Inputs whose second byte is odd describe a log
// instead, three bytes a line, so that the fuzzer reaches well-formed stamps
// quickly: clocks that jump either way and across a daylight saving change,
// damaged stamps, bad temperatures, long lines and every line end.

#include "CivilCalendar.h"
#include "LogTimeline.h"
#include "Summarizer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t LargestPiece = 64;

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// The bytes of the first count lines, line breaks included.
std::string_view FirstLines(std::string_view log, size_t count)
{
    size_t at = 0;
    for (size_t line = 0; line < count && at < log.size(); ++line) {
        at = log.find_first_of("\r\n", at);
        if (at == std::string_view::npos) {
            return log;
        }
        at += (log[at] == '\r' && at + 1 < log.size() && log[at + 1] == '\n') ? 2 : 1;
    }
    return log.substr(0, at);
}

constexpr size_t BytesPerLine = 3;

// 27.03.2005 01:30:00, half an hour before Berlin's clocks went forward.
constexpr int64_t DescribedStart = 12868 * civil::SecondsPerDay + 90 * 60;

std::string Described(std::string_view description)
{
    std::string log;
    int64_t clock = DescribedStart;
    for (size_t at = 0; at + BytesPerLine <= description.size(); at += BytesPerLine) {
        const auto step = static_cast<int8_t>(description[at]);
        const auto temperature = static_cast<int8_t>(description[at + 1]);
        const auto flags = static_cast<uint8_t>(description[at + 2]);
        clock += (flags & 0x10) != 0 ? step * int64_t{3600} : step;
        const int64_t day = civil::FloorDivide(clock, civil::SecondsPerDay);
        const int64_t second = clock - day * civil::SecondsPerDay;
        const CivilDate date = civil::DateFromDays(day);
        char line[64];
        std::snprintf(line, sizeof line, "%02u.%02u.%04d %02d:%02d:%02d %s%02d", date.day, date.month, date.year,
                      static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                      static_cast<int>(second % 60), temperature < 0 ? "-" : "", std::abs(temperature) % 100);
        std::string text = line;
        if ((flags & 0x02) != 0) {
            text[flags % 19] = static_cast<char>(description[at]);  // a damaged stamp
        }
        if ((flags & 0x04) != 0 && (flags & 0x20) != 0) {
            text.back() = 'z';  // a bad temperature
        }
        if ((flags & 0x08) != 0) {
            text += " and a comment";
        }
        static constexpr const char* Ends[] = {"\r\n", "\n", "\r", "\r\n"};
        log += text;
        log += Ends[(flags >> 6) & 3];
    }
    return log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const size_t pieceSize = 1 + data[0] % LargestPiece;
    std::string_view log(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string described;
    const bool describes = size > 1 && (data[1] & 1) != 0;
    if (describes) {
        described = Described(log.substr(1));
        log = described;
    }
    static const LocalClock BerlinClock(QTimeZone("Europe/Berlin"));
    static const LocalClock Utc(QTimeZone::utc());
    LogTimeline chart{describes ? BerlinClock : Utc};
    for (size_t at = 0; at < log.size(); at += pieceSize) {
        // Each piece in its own allocation, so that reading past one is caught.
        const std::string_view piece = log.substr(at, pieceSize);
        const auto copy = std::make_unique<char[]>(piece.size());
        std::memcpy(copy.get(), piece.data(), piece.size());
        chart.Append({copy.get(), piece.size()});
        chart.Commit();
        Check(chart.ReadingSeries().Size() + chart.UndatedLines() == chart.Lines());
    }
    chart.Commit();

    Summarizer whole;
    const Summarizer::Outcome outcome = whole.Summarize(log);
    std::string_view good = log;
    if (const auto* error = std::get_if<LogError>(&outcome)) {
        Check(chart.StoppedAt().has_value());
        Check(chart.StoppedAt()->reason == error->text && chart.StoppedAt()->line == error->line);
        good = FirstLines(log, chart.StoppedAt()->line - 1);
    } else {
        Check(!chart.StoppedAt().has_value());
    }
    Summarizer beforeBadLine;
    const auto windows = std::get<std::vector<WindowAverage>>(beforeBadLine.Summarize(good));
    // Windows without a readable date are not drawn; the rest in order.
    const LogTimeline::Averages& averages = chart.AverageSeries();
    Check(averages.Size() <= windows.size());
    size_t matched = 0;
    for (const WindowAverage& window : windows) {
        if (matched < averages.Size() && averages.At(matched) == window.average) {
            ++matched;
        }
    }
    Check(matched == averages.Size());
    if (chart.UndatedLines() == 0) {
        Check(averages.Size() == windows.size());
    }
    // Times never go back, and the summary agrees with the values.
    const LogTimeline::Readings& readings = chart.ReadingSeries();
    for (size_t i = 1; i < readings.Size(); ++i) {
        Check(readings.Time(i) >= readings.Time(i - 1));
    }
    if (!readings.Empty()) {
        const auto range = readings.Summary(0, readings.Size());
        Check(range.count == readings.Size());
    }
    return 0;
}
