#include "DateArgument.h"

#include "CivilCalendar.h"

namespace {

constexpr int HoursPerDay = 24;
constexpr int MinutesPerHour = 60;
constexpr int SecondsPerMinute = 60;

constexpr int NoNumber = -1;

// Reads exactly count decimal digits at text[at], moving at past them;
// NoNumber when they are not there.
int Digits(QStringView text, qsizetype& at, int count)
{
    if (at + count > text.size()) {
        return NoNumber;
    }
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9') {
            return NoNumber;
        }
        value = value * 10 + (c - u'0');
    }
    at += count;
    return value;
}

bool Expect(QStringView text, qsizetype& at, char16_t wanted)
{
    if (at < text.size() && text[at].unicode() == wanted) {
        ++at;
        return true;
    }
    return false;
}

}  // namespace

std::optional<DateArgument> DateArgument::Parse(QStringView text)
{
    text = text.trimmed();
    qsizetype at = 0;
    int day = NoNumber;
    int month = NoNumber;
    int year = NoNumber;
    // "14.03.2005" or "2005-03-14": the fifth character tells them apart.
    if (text.size() > 4 && text[4].unicode() == u'-') {
        year = Digits(text, at, 4);
        month = Expect(text, at, u'-') ? Digits(text, at, 2) : NoNumber;
        day = Expect(text, at, u'-') ? Digits(text, at, 2) : NoNumber;
    } else {
        day = Digits(text, at, 2);
        month = Expect(text, at, u'.') ? Digits(text, at, 2) : NoNumber;
        year = Expect(text, at, u'.') ? Digits(text, at, 4) : NoNumber;
    }
    if (day < 0 || month < 0 || year < 0
        || !civil::IsValidDate(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) {
        return std::nullopt;
    }
    DateArgument argument;
    argument.localSeconds =
        civil::DaysFromDate({year, static_cast<unsigned>(month), static_cast<unsigned>(day)}) * civil::SecondsPerDay;
    if (at == text.size()) {
        return argument;
    }
    if (!Expect(text, at, u' ') && !Expect(text, at, u'T')) {
        return std::nullopt;
    }
    const int hours = Digits(text, at, 2);
    const int minutes = Expect(text, at, u':') ? Digits(text, at, 2) : NoNumber;
    int seconds = 0;
    if (at < text.size()) {
        seconds = Expect(text, at, u':') ? Digits(text, at, 2) : NoNumber;
    }
    if (hours < 0 || minutes < 0 || seconds < 0 || at != text.size() || hours >= HoursPerDay
        || minutes >= MinutesPerHour || seconds >= SecondsPerMinute) {
        return std::nullopt;
    }
    argument.localSeconds += (int64_t{hours} * MinutesPerHour + minutes) * SecondsPerMinute + seconds;
    argument.hasTime = true;
    return argument;
}

int64_t DateArgument::EndSeconds() const
{
    return hasTime ? localSeconds : localSeconds + civil::SecondsPerDay;
}
