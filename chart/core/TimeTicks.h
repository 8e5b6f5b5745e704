#pragma once

#include "LocalClock.h"
#include "TimeSpan.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct AxisTick {
    double at = 0.0;  // seconds after the base instant, or degrees
    QString label;
};

// The ticks of a time axis: their step suits the span shown, from a second
// to years, and they fall on round times of the local clock (whole minutes,
// midnights, the first of a month). Labels follow the locale: the time for
// steps shorter than a day, with the date beneath where a day begins; the
// date for longer steps; month and year, or the year, for the longest.
class TimeTicks {
public:
    struct Axis {
        std::vector<AxisTick> ticks;
        std::vector<AxisTick> dates;  // the second row, for steps shorter than a day
        double nominalStep = 0.0;     // seconds
    };

    TimeTicks(LocalClock clock, const QLocale& locale);

    // The pixels a label takes.
    using LabelWidth = std::function<double(const QString&)>;

    // The shortest step whose ticks lie at least gap pixels further apart
    // than its labels are wide.
    Axis Place(int64_t base, TimeSpan view, double pixels, const LabelWidth& labelWidth, double gap);

private:
    enum class Unit { Second, Day, Week, Month };
    struct Step {
        Unit unit;
        int64_t count;
    };

    static double NominalSeconds(Step step);
    // The first round local time of the step at or after localSeconds, and the next after a round one.
    int64_t FirstAtOrAfter(Step step, int64_t localSeconds) const;
    static int64_t Next(Step step, int64_t localSeconds);
    QString Label(Step step, int64_t localSeconds) const;
    QString DateLabel(int64_t localSeconds) const;

    LocalClock clock_;
    QLocale locale_;
    QString timeFormat_;
    QString secondsFormat_;
    Qt::DayOfWeek firstDayOfWeek_;
};
