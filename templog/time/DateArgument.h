#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>
#include <string_view>

// A date, or a date and time, as a person gives it: tervalo-chart's --from
// and --to, the web page's from= and to=. The one reader of such times, so
// that a date means the same to every program.
//
// Taken in the log's own form, "14.03.2005", "14.03.2005 12:30" or
// "14.03.2005 12:30:05", or in ISO form, "2005-03-14", "2005-03-14 12:30" or
// "2005-03-14T12:30:05", the ISO form with "Z" or an offset ("+03:00") after
// its time if wanted; or digits alone, seconds since 1970 (UTC). Years run to
// 9999, as far as the log's stamps go.
struct DateArgument {
    // How it was written: programs take the forms they document.
    enum class Form { Log, Iso, EpochSeconds };

    // Of the clock the text was written in, from 01.01.1970 00:00:00 of it.
    int64_t localSeconds = 0;
    bool hasTime = false;  // a date alone means its whole day
    // Given with the text ("Z" or "+03:00", and epoch seconds, which are
    // UTC): local minus UTC, in seconds. Nothing: the local clock's time.
    std::optional<int64_t> offset;
    Form form = Form::Log;

    static std::optional<DateArgument> Parse(std::string_view text);
    // The same with spaces around it, as a command line may give it.
    static std::optional<DateArgument> Parse(QStringView text);
    // Where a stretch from this date ends: its day's end for a date alone
    // (the next midnight), so a date as the end takes in that whole day.
    int64_t EndSeconds() const;
    // The stretch's last second, for bounds that take their end in: the
    // day's last second for a date alone.
    int64_t LastSecond() const;
};
