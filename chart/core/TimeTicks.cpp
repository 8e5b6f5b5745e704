#include "TimeTicks.h"

#include "CivilCalendar.h"

#include <QDate>
#include <QTime>

#include <array>
#include <cmath>

namespace {

constexpr double AverageMonth = 365.2425 / 12 * civil::SecondsPerDay;
constexpr int64_t DaysPerWeek = 7;
// 28.09.2005 22:58:58: two-digit day, month and hours, and a long month's name.
constexpr CivilDate WideSample{2005, 9, 28};
constexpr int64_t WideSampleSecond = 22 * 3600 + 58 * 60 + 58;
// Beyond the last step the years go on in tens.
constexpr int64_t LongestStepYears = 1000;

QDate ToQDate(const CivilDate& date)
{
    return QDate(date.year, static_cast<int>(date.month), static_cast<int>(date.day));
}

QTime ToQTime(int64_t secondsOfDay)
{
    return QTime(0, 0).addSecs(static_cast<int>(secondsOfDay));
}

int64_t DayOf(int64_t localSeconds)
{
    return civil::FloorDivide(localSeconds, civil::SecondsPerDay);
}

int64_t MonthIndex(const CivilDate& date)
{
    return int64_t{date.year} * civil::MonthsPerYear + (date.month - 1);
}

int64_t DayOfMonthIndex(int64_t index)
{
    const int64_t year = civil::FloorDivide(index, civil::MonthsPerYear);
    const auto month = static_cast<unsigned>(index - year * civil::MonthsPerYear) + 1;
    return civil::DaysFromDate({static_cast<int>(year), month, 1});
}

}  // namespace

TimeTicks::TimeTicks(LocalClock clock, const QLocale& locale)
    : clock_(std::move(clock)),
      locale_(locale),
      timeFormat_(locale.timeFormat(QLocale::ShortFormat)),
      firstDayOfWeek_(locale.firstDayOfWeek())
{
    // The locale's short time, without seconds for steps of minutes and with
    // them after the minutes for steps of seconds.
    const qsizetype minutes = timeFormat_.indexOf(QLatin1String("mm"));
    const qsizetype seconds = timeFormat_.indexOf(QLatin1String("ss"));
    if (minutes < 0) {
        timeFormat_ = QStringLiteral("HH:mm");
        secondsFormat_ = QStringLiteral("HH:mm:ss");
    } else if (seconds < 0) {
        secondsFormat_ = QString(timeFormat_).insert(minutes + 2, QLatin1String(":ss"));
    } else {
        secondsFormat_ = timeFormat_;
        timeFormat_.remove(minutes + 2, seconds + 2 - (minutes + 2));
    }
}

double TimeTicks::NominalSeconds(Step step)
{
    switch (step.unit) {
    case Unit::Second:
        return static_cast<double>(step.count);
    case Unit::Day:
        return static_cast<double>(step.count * civil::SecondsPerDay);
    case Unit::Week:
        return static_cast<double>(step.count * DaysPerWeek * civil::SecondsPerDay);
    case Unit::Month:
        break;
    }
    return static_cast<double>(step.count) * AverageMonth;
}

int64_t TimeTicks::FirstAtOrAfter(Step step, int64_t localSeconds) const
{
    switch (step.unit) {
    case Unit::Second:
        return -civil::FloorDivide(-localSeconds, step.count) * step.count;
    case Unit::Day: {
        const int64_t day = -civil::FloorDivide(-localSeconds, civil::SecondsPerDay);
        return (-civil::FloorDivide(-day, step.count) * step.count) * civil::SecondsPerDay;
    }
    case Unit::Week: {
        int64_t day = -civil::FloorDivide(-localSeconds, civil::SecondsPerDay);
        const auto first = static_cast<unsigned>(firstDayOfWeek_ - Qt::Monday);
        while (civil::WeekdayFromDays(day) != first) {
            ++day;
        }
        return day * civil::SecondsPerDay;
    }
    case Unit::Month:
        break;
    }
    const int64_t day = -civil::FloorDivide(-localSeconds, civil::SecondsPerDay);
    const CivilDate date = civil::DateFromDays(day);
    int64_t month = MonthIndex(date) + (date.day > 1 ? 1 : 0);
    month = -civil::FloorDivide(-month, step.count) * step.count;
    return DayOfMonthIndex(month) * civil::SecondsPerDay;
}

int64_t TimeTicks::Next(Step step, int64_t localSeconds)
{
    switch (step.unit) {
    case Unit::Second:
        return localSeconds + step.count;
    case Unit::Day:
        return localSeconds + step.count * civil::SecondsPerDay;
    case Unit::Week:
        return localSeconds + step.count * DaysPerWeek * civil::SecondsPerDay;
    case Unit::Month:
        break;
    }
    const CivilDate date = civil::DateFromDays(DayOf(localSeconds));
    return DayOfMonthIndex(MonthIndex(date) + step.count) * civil::SecondsPerDay;
}

QString TimeTicks::Label(Step step, int64_t localSeconds) const
{
    const int64_t day = DayOf(localSeconds);
    const CivilDate date = civil::DateFromDays(day);
    switch (step.unit) {
    case Unit::Second:
        return locale_.toString(ToQTime(localSeconds - day * civil::SecondsPerDay),
                                step.count < civil::SecondsPerMinute ? secondsFormat_ : timeFormat_);
    case Unit::Day:
    case Unit::Week:
        return DateLabel(localSeconds);
    case Unit::Month:
        break;
    }
    if (step.count < static_cast<int64_t>(civil::MonthsPerYear)) {
        return locale_.toString(ToQDate(date), QStringLiteral("MMM yyyy"));
    }
    return QString::number(date.year);
}

QString TimeTicks::DateLabel(int64_t localSeconds) const
{
    return locale_.toString(ToQDate(civil::DateFromDays(DayOf(localSeconds))), QLocale::ShortFormat);
}

TimeTicks::Axis TimeTicks::Place(int64_t base, TimeSpan view, double pixels, const LabelWidth& labelWidth, double gap)
{
    static constexpr std::array Steps = {
        Step{Unit::Second, 1},        Step{Unit::Second, 2},         Step{Unit::Second, 5},
        Step{Unit::Second, 10},       Step{Unit::Second, 15},        Step{Unit::Second, 30},
        Step{Unit::Second, 60},       Step{Unit::Second, 120},       Step{Unit::Second, 300},
        Step{Unit::Second, 600},      Step{Unit::Second, 900},       Step{Unit::Second, 1800},
        Step{Unit::Second, 3600},     Step{Unit::Second, 2 * 3600},  Step{Unit::Second, 3 * 3600},
        Step{Unit::Second, 6 * 3600}, Step{Unit::Second, 12 * 3600}, Step{Unit::Day, 1},
        Step{Unit::Day, 2},           Step{Unit::Week, 1},           Step{Unit::Month, 1},
        Step{Unit::Month, 2},         Step{Unit::Month, 3},          Step{Unit::Month, 6},
        Step{Unit::Month, 12},        Step{Unit::Month, 24},         Step{Unit::Month, 60},
        Step{Unit::Month, 120},
    };
    Axis axis;
    if (!(view.Length() > 0.0) || !(pixels > 0.0)) {
        return axis;
    }
    const double secondsPerPixel = view.Length() / pixels;
    // Labels are about as wide at any time: one late in a long month stands
    // for them all.
    const int64_t sample = civil::DaysFromDate(WideSample) * civil::SecondsPerDay + WideSampleSecond;
    const auto spacing = [&](Step step) { return labelWidth(Label(step, sample)) + gap; };
    Step step = Steps.back();
    for (const Step candidate : Steps) {
        if (NominalSeconds(candidate) / secondsPerPixel >= spacing(candidate)) {
            step = candidate;
            break;
        }
    }
    while (NominalSeconds(step) / secondsPerPixel < spacing(step) && step.count < LongestStepYears * 12) {
        step.count *= 10;
    }
    axis.nominalStep = NominalSeconds(step);
    const double minSpacing = std::max(spacing(step), 1.0);

    const auto first = static_cast<int64_t>(std::floor(view.begin)) + base;
    const auto last = static_cast<int64_t>(std::ceil(view.end)) + base;
    int64_t previousDay = 0;
    int64_t previousInstant = first - 1;
    const auto most = static_cast<size_t>(pixels / minSpacing) + 2;
    for (int64_t local = FirstAtOrAfter(step, clock_.LocalSeconds(first)); axis.ticks.size() <= most;
         local = Next(step, local)) {
        const int64_t instant = clock_.Instant(local, previousInstant);
        if (instant > last) {
            break;
        }
        // A time the clock skipped lands on the next: one tick for both.
        if (instant <= previousInstant) {
            continue;
        }
        previousInstant = instant;
        const double at = static_cast<double>(instant - base);
        // A time the clock skipped is labelled as the clock showed it.
        const int64_t shown = clock_.LocalSeconds(instant);
        axis.ticks.push_back({at, Label(step, shown)});
        if (step.unit == Unit::Second && (axis.dates.empty() || DayOf(shown) != previousDay)) {
            axis.dates.push_back({at, DateLabel(shown)});
        }
        previousDay = DayOf(shown);
    }
    return axis;
}
