// Any text as tervalo-chart's arguments (split at NUL bytes) and as a date:
// no crash, and a date read back from its own writing is the same date.

#include "ChartCommandLine.h"
#include "CivilCalendar.h"
#include "DateArgument.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ChartCommandLine::Parse(text.split(QChar(0)));
    ChartCommandLine::ParseSize(text);

    if (const std::optional<DateArgument> date = DateArgument::Parse(text)) {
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
