#pragma once

#include <QTimeZone>

#include <cstdint>
#include <memory>
#include <vector>

// Turns readings of the local clock, as the log holds them, into instants
// (seconds since the epoch, UTC) and back, with the zone's daylight saving
// changes, so that the hour skipped in spring is no gap and the hour that
// comes twice in autumn is drawn once after the other. The changes are taken
// from the zone once, for the years of its table and then four hundred years
// of its lasting rule; later times are moved back by whole 400-year cycles of
// the calendar, which repeat the rule's weekdays exactly. Copies share the
// changes. The common case, a time in the same period as the one before,
// costs three comparisons.
class LocalClock {
public:
    explicit LocalClock(const QTimeZone& zone = QTimeZone::systemTimeZone());

    // Where the clock was set back (an hour that comes twice), the earlier
    // instant, unless it lies before notBefore and the later does not. A time
    // the clock skipped is read with the offset in force before the skip, as
    // a clock that was not yet moved would show it.
    int64_t Instant(int64_t localSeconds, int64_t notBefore);
    // What the clock showed at an instant.
    int64_t LocalSeconds(int64_t instant) const;
    // Differs between clocks that place some local time differently: what a
    // summary of times made with one clock is checked against.
    uint64_t Fingerprint() const;

private:
    struct Period {
        int64_t start = 0;   // the instant from which offset holds
        int64_t offset = 0;  // local minus UTC, in seconds
        // Local times that only this period shows.
        int64_t uniqueBegin = 0;
        int64_t uniqueEnd = 0;
    };

    struct Changes {
        std::vector<Period> periods;
        // Times from here on (local or UTC alike) are moved back into the
        // rule's first cycle; the largest value where the zone has no rule.
        int64_t cycleEnd = 0;
    };

    int64_t InstantInTable(int64_t localSeconds, int64_t notBefore);
    int64_t InstantAmongPeriods(int64_t localSeconds, int64_t notBefore);
    size_t PeriodAt(int64_t instant) const;
    int64_t CyclesBack(int64_t seconds) const;

    std::shared_ptr<const Changes> changes_;
    size_t cursor_ = 0;
};
