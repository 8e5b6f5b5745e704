/*
 * Converts between local wall-clock seconds and UTC instants through a table of periods of
 * constant offset, built once in the constructor. Instant tries the period used last, kept in
 * cursor_, and searches the periods nearby only when the local time may belong to another.
 * LocalSeconds goes the other way by binary search and leaves cursor_ alone. Fingerprint hashes
 * the table, so that equal tables give equal values.
 */
#include "LocalClock.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t Earliest = std::numeric_limits<int64_t>::min();
constexpr int64_t Latest = std::numeric_limits<int64_t>::max();
// The changes are taken for the years a uint32 of seconds reaches from 1970.
constexpr int FirstYear = 1970;
constexpr int LastYear = 2106;
// Wider than any zone's offset from UTC (at most 14 hours), so that every
// period that could show a local time lies within it.
constexpr int64_t WidestOffset = 24 * 60 * 60;

}  // namespace

LocalClock::LocalClock(const QTimeZone& zone)
{
    const QDateTime first(QDate(FirstYear, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime last(QDate(LastYear, 12, 31), QTime(23, 59, 59), Qt::UTC);
    // The first period starts at Earliest, so the table is never empty and each instant has a
    // period. An invalid zone keeps this one period with offset 0, which is UTC.
    periods_.push_back({Earliest, zone.isValid() ? zone.offsetFromUtc(first) : 0, 0, 0});
    if (zone.isValid() && zone.hasTransitions()) {
        for (const QTimeZone::OffsetData& change : zone.transitions(first, last)) {
            const int64_t offset = change.offsetFromUtc;
            // Transitions that leave the offset as it was are merged into the period before, so
            // neighbouring periods differ in offset.
            if (offset != periods_.back().offset) {
                periods_.push_back({change.atUtc.toSecsSinceEpoch(), offset, 0, 0});
            }
        }
    }
    for (size_t i = 0; i < periods_.size(); ++i) {
        Period& period = periods_[i];
        // The local times that only this period can show. When the offset goes from 3600 to 7200
        // at S, the old period's end at S + 3600 and the new one's begin at S + 7200; a change
        // back gives the same bounds. The hour between is skipped in the first case and repeated
        // in the second.
        period.uniqueBegin = i == 0 ? Earliest : period.start + std::max(period.offset, periods_[i - 1].offset);
        period.uniqueEnd =
            i + 1 == periods_.size() ? Latest : periods_[i + 1].start + std::min(period.offset, periods_[i + 1].offset);
    }
}

int64_t LocalClock::Instant(int64_t localSeconds, int64_t notBefore)
{
    const Period& period = periods_[cursor_];
    // notBefore plays no part here, since a local time within these bounds has a single instant.
    if (localSeconds >= period.uniqueBegin && localSeconds < period.uniqueEnd) {
        return localSeconds - period.offset;
    }
    return InstantAmongPeriods(localSeconds, notBefore);
}

int64_t LocalClock::InstantAmongPeriods(int64_t localSeconds, int64_t notBefore)
{
    const auto startsAfter = [this](size_t i) { return i + 1 < periods_.size() ? periods_[i + 1].start : Latest; };
    size_t chosen = 0;
    int64_t instant = 0;
    bool found = false;
    size_t skippedInto = 0;
    bool skipped = false;
    for (size_t i = PeriodAt(localSeconds - WidestOffset); i < periods_.size(); ++i) {
        const Period& period = periods_[i];
        if (period.start != Earliest && period.start > localSeconds + WidestOffset) {
            break;
        }
        const int64_t candidate = localSeconds - period.offset;
        if (candidate >= period.start && candidate < startsAfter(i)) {
            // The earliest that is not before notBefore, else the latest.
            if (!found || instant < notBefore) {
                chosen = i;
                instant = candidate;
                found = true;
            }
        } else if (i > 0 && period.offset > periods_[i - 1].offset
                   && localSeconds >= period.start + periods_[i - 1].offset
                   && localSeconds < period.start + period.offset) {
            skippedInto = i;
            skipped = true;
        }
    }
    if (!found && skipped) {
        chosen = skippedInto;
        // A skipped time is read with the offset from before the gap. With 3600 changing to 7200
        // at S, local S + 5400 gives S + 1800, which already lies in the new period.
        instant = localSeconds - periods_[skippedInto - 1].offset;
        found = true;
    }
    if (!found) {
        // Only outside the years the changes were taken for.
        chosen = PeriodAt(localSeconds);
        instant = localSeconds - periods_[chosen].offset;
    }
    cursor_ = chosen;
    return instant;
}

int64_t LocalClock::LocalSeconds(int64_t instant) const
{
    return instant + periods_[PeriodAt(instant)].offset;
}

size_t LocalClock::PeriodAt(int64_t instant) const
{
    // Finds the first period that starts after the instant and steps back one; an instant equal to
    // a start belongs to the period starting there.
    const auto after = std::upper_bound(periods_.begin() + 1, periods_.end(), instant,
                                        [](int64_t value, const Period& period) { return value < period.start; });
    return static_cast<size_t>(after - periods_.begin()) - 1;
}

uint64_t LocalClock::Fingerprint() const
{
    // 64-bit FNV-1a over each change's instant and offset.
    uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](int64_t value) {
        for (int shift = 0; shift < 64; shift += 8) {
            hash = (hash ^ ((static_cast<uint64_t>(value) >> shift) & 0xFF)) * 1099511628211ull;
        }
    };
    for (const Period& period : periods_) {
        add(period.start);
        add(period.offset);
    }
    return hash;
}
