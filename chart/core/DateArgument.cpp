#include "DateArgument.h"

#include "CivilCalendar.h"

namespace {

constexpr int kHoursPerDay = 24;
constexpr int kMinutesPerHour = 60;
constexpr int kSecondsPerMinute = 60;

constexpr int kNoNumber = -1;

// Reads exactly count decimal digits at text[at], moving at past them;
// kNoNumber when they are not there.
int Digits(QStringView text, qsizetype& at, int count)
{
    if (at + count > text.size()) {
        return kNoNumber;
    }
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9') {
            return kNoNumber;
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
    int day = kNoNumber;
    int month = kNoNumber;
    int year = kNoNumber;
    // "14.03.2005" or "2005-03-14": the fifth character tells them apart.
    if (text.size() > 4 && text[4].unicode() == u'-') {
        year = Digits(text, at, 4);
        month = Expect(text, at, u'-') ? Digits(text, at, 2) : kNoNumber;
        day = Expect(text, at, u'-') ? Digits(text, at, 2) : kNoNumber;
    } else {
        day = Digits(text, at, 2);
        month = Expect(text, at, u'.') ? Digits(text, at, 2) : kNoNumber;
        year = Expect(text, at, u'.') ? Digits(text, at, 4) : kNoNumber;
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
    const int minutes = Expect(text, at, u':') ? Digits(text, at, 2) : kNoNumber;
    int seconds = 0;
    if (at < text.size()) {
        seconds = Expect(text, at, u':') ? Digits(text, at, 2) : kNoNumber;
    }
    if (hours < 0 || minutes < 0 || seconds < 0 || at != text.size() || hours >= kHoursPerDay
        || minutes >= kMinutesPerHour || seconds >= kSecondsPerMinute) {
        return std::nullopt;
    }
    argument.localSeconds += (int64_t{hours} * kMinutesPerHour + minutes) * kSecondsPerMinute + seconds;
    argument.hasTime = true;
    return argument;
}

int64_t DateArgument::EndSeconds() const
{
    return hasTime ? localSeconds : localSeconds + civil::SecondsPerDay;
}
