/*
 * Reads a typed date, date and time, or count of epoch seconds into local seconds and, where the
 * text names one, an offset. The QStringView overload trims and refuses characters beyond ASCII,
 * then calls the string_view one, which tries digits alone first, then a date, a time and an
 * offset in that order. Digits and Expect move a shared position past what they accept, so each
 * step starts where the last one ended, and a date is taken only when the whole text is used up.
 */
#include "DateArgument.h"

#include "CivilCalendar.h"

#include <QString>

#include <string>

namespace {

constexpr int HoursPerDay = 24;
constexpr int MinutesPerHour = 60;
constexpr int SecondsPerMinute = 60;
constexpr int LongestOffsetHours = 14;
constexpr int64_t MostEpochSeconds = 253402300799;  // 9999-12-31T23:59:59Z
// Longer than any epoch seconds taken.
constexpr size_t MostEpochDigits = 18;

// Below zero, which no digits read can give, so callers find a failed read with a test for < 0.
constexpr int NoNumber = -1;

// Reads exactly count decimal digits at text[at], moving at past them;
// NoNumber when they are not there.
int Digits(std::string_view text, size_t& at, size_t count)
{
    if (at + count > text.size()) {
        return NoNumber;
    }
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return NoNumber;
        }
        value = value * 10 + (c - '0');
    }
    // Moved only once all digits are read, so a failed read leaves at where it was.
    at += count;
    return value;
}

bool Expect(std::string_view text, size_t& at, char wanted)
{
    if (at < text.size() && text[at] == wanted) {
        ++at;
        return true;
    }
    return false;
}

std::optional<int64_t> EpochSeconds(std::string_view text)
{
    // At most 18 digits stay below 10^18, which fits an int64_t, so the sum below cannot overflow.
    // Leading zeros count towards the limit.
    if (text.empty() || text.size() > MostEpochDigits) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// "Z" or "+03:00" from at to the text's end: local minus UTC in seconds.
std::optional<int64_t> Offset(std::string_view text, size_t at)
{
    if (text.substr(at) == "Z") {
        return 0;
    }
    if (!Expect(text, at, '+') && !Expect(text, at, '-')) {
        return std::nullopt;
    }
    // Expect has moved past the sign, so it is the character just before at.
    const bool negative = text[at - 1] == '-';
    const int hours = Digits(text, at, 2);
    // "+03" and "+0300" have no colon here, so minutes becomes NoNumber and the text is refused.
    const int minutes = Expect(text, at, ':') ? Digits(text, at, 2) : NoNumber;
    if (hours < 0 || minutes < 0 || at != text.size() || hours > LongestOffsetHours || minutes >= MinutesPerHour) {
        return std::nullopt;
    }
    // "+05:30" gives (5 * 60 + 30) * 60 = 19800, "-02:00" gives -7200.
    const int64_t offset = (int64_t{hours} * MinutesPerHour + minutes) * SecondsPerMinute;
    return negative ? -offset : offset;
}

}  // namespace

std::optional<DateArgument> DateArgument::Parse(std::string_view text)
{
    // Digits alone are never a date: "20050314" is read as that many seconds since 1970.
    if (const std::optional<int64_t> epoch = EpochSeconds(text)) {
        if (*epoch > MostEpochSeconds) {
            return std::nullopt;
        }
        return DateArgument{*epoch, true, 0, Form::EpochSeconds};
    }
    size_t at = 0;
    int day = NoNumber;
    int month = NoNumber;
    int year = NoNumber;
    // "14.03.2005" or "2005-03-14": the fifth character tells them apart.
    const bool iso = text.size() > 4 && text[4] == '-';
    if (iso) {
        year = Digits(text, at, 4);
        month = Expect(text, at, '-') ? Digits(text, at, 2) : NoNumber;
        day = Expect(text, at, '-') ? Digits(text, at, 2) : NoNumber;
    } else {
        day = Digits(text, at, 2);
        month = Expect(text, at, '.') ? Digits(text, at, 2) : NoNumber;
        year = Expect(text, at, '.') ? Digits(text, at, 4) : NoNumber;
    }
    // The signs are tested before the casts, since -1 as unsigned would be a huge number. One
    // failed field is enough to refuse the text, wherever the later reads went on from.
    if (day < 0 || month < 0 || year < 0
        || !civil::IsValidDate(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) {
        return std::nullopt;
    }
    DateArgument argument;
    argument.form = iso ? Form::Iso : Form::Log;
    argument.localSeconds =
        civil::DaysFromDate({year, static_cast<unsigned>(month), static_cast<unsigned>(day)}) * civil::SecondsPerDay;
    if (at == text.size()) {
        return argument;
    }
    if (Expect(text, at, ' ') || Expect(text, at, 'T')) {
        const int hours = Digits(text, at, 2);
        const int minutes = Expect(text, at, ':') ? Digits(text, at, 2) : NoNumber;
        int seconds = 0;
        // Seconds may be left out, but a colon calls for them: "12:30" keeps 0, "12:30:" gives
        // NoNumber and is refused.
        if (at < text.size() && text[at] == ':') {
            ++at;
            seconds = Digits(text, at, 2);
        }
        if (hours < 0 || minutes < 0 || seconds < 0 || hours >= HoursPerDay || minutes >= MinutesPerHour
            || seconds >= SecondsPerMinute) {
            return std::nullopt;
        }
        // "12:30:05" adds (12 * 60 + 30) * 60 + 5 = 45005.
        argument.localSeconds += (int64_t{hours} * MinutesPerHour + minutes) * SecondsPerMinute + seconds;
        argument.hasTime = true;
    }
    if (at == text.size()) {
        return argument;
    }
    // An offset or "Z" only after an ISO date, or its time.
    if (!iso) {
        return std::nullopt;
    }
    // Kept beside localSeconds and not applied to it; a caller that wants the instant subtracts
    // it.
    argument.offset = Offset(text, at);
    if (!argument.offset) {
        return std::nullopt;
    }
    return argument;
}

std::optional<DateArgument> DateArgument::Parse(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    // Latin-1 digits only: any other character is no date, whatever it reads as.
    for (const QChar c : trimmed) {
        if (c.unicode() > 0x7F) {
            return std::nullopt;
        }
    }
    const std::string latin = trimmed.toStdString();
    return Parse(std::string_view(latin));
}

// A time given is its own end: "12:30" ends at 12:30:00, not after its minute.
int64_t DateArgument::EndSeconds() const
{
    return hasTime ? localSeconds : localSeconds + civil::SecondsPerDay;
}

int64_t DateArgument::LastSecond() const
{
    return hasTime ? localSeconds : localSeconds + civil::SecondsPerDay - 1;
}
