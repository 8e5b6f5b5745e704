// Any text as tervalo-chart's arguments (split at NUL bytes) and as a date:
// no crash, and a date read back from its own writing is the same date.

#include "ChartCommandLine.h"
#include "CivilCalendar.h"
#include "DateArgument.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

// Feeds the same bytes to several parsers: cut at NUL bytes for the option table, and whole, as
// UTF-8 text, for the size and the date. Their results are dropped except the date's, which must
// survive being written and parsed again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<std::string_view> arguments;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Reaching start == size is wanted: empty input gives one empty argument, and a final NUL
    // gives an empty last one. After the last piece, start is size + 1 and the loop ends.
    for (size_t start = 0; start <= bytes.size();) {
        const size_t end = std::min(bytes.find('\0', start), bytes.size());
        arguments.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    const auto outcome = OptionTable(ChartCommandLine::Syntax()).Parse(arguments);
    if (const auto* words = std::get_if<OptionTable::Words>(&outcome)) {
        ChartCommandLine::Parse(*words);
    }
    ChartCommandLine::ParseSize(text);

    if (const std::optional<DateArgument> date = DateArgument::Parse(text)) {
        // Dividing downwards keeps second within 0 to 86399 before 1970 too: -1 becomes day -1,
        // second 86399.
        const int64_t day = civil::FloorDivide(date->localSeconds, civil::SecondsPerDay);
        const int64_t second = date->localSeconds - day * civil::SecondsPerDay;
        const CivilDate civil = civil::DateFromDays(day);
        char written[64];
        std::snprintf(written, sizeof written, "%02u.%02u.%04d %02d:%02d:%02d", civil.day, civil.month, civil.year,
                      static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                      static_cast<int>(second % 60));
        const std::optional<DateArgument> again = DateArgument::Parse(QString::fromLatin1(written));
        if (!again || again->localSeconds != date->localSeconds) {
            std::abort();
        }
    }
    return 0;
}
