#include "LocalClock.h"

#include "ContentHash.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t Earliest = std::numeric_limits<int64_t>::min();
constexpr int64_t Latest = std::numeric_limits<int64_t>::max();
// Qt's table of changes is asked for the years a uint32 of seconds reaches
// from 1970; it may end sooner (Qt 6.4 stops at 2037) though the zone's rule
// goes on.
constexpr int FirstYear = 1970;
constexpr int LastYear = 2106;
// 400 Gregorian years: 146097 days, a whole number of weeks, so every date
// and weekday, and with them a lasting rule's changes, come again.
constexpr int64_t Cycle = int64_t{146097} * 24 * 60 * 60;
// Wider than any zone's offset from UTC (at most 14 hours), so that every
// period that could show a local time lies within it.
constexpr int64_t WidestOffset = 24 * 60 * 60;

}  // namespace

LocalClock::LocalClock(const QTimeZone& zone)
{
    auto changes = std::make_shared<Changes>();
    std::vector<Period>& periods = changes->periods;
    const QDateTime first(QDate(FirstYear, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime last(QDate(LastYear, 12, 31), QTime(23, 59, 59), Qt::UTC);
    periods.push_back({Earliest, zone.isValid() ? zone.offsetFromUtc(first) : 0, 0, 0});
    const auto add = [&periods](const QTimeZone::OffsetData& change) {
        const int64_t offset = change.offsetFromUtc;
        if (offset != periods.back().offset) {
            periods.push_back({change.atUtc.toSecsSinceEpoch(), offset, 0, 0});
        }
    };
    changes->cycleEnd = Latest;
    if (zone.isValid() && zone.hasTransitions()) {
        QDateTime tableEnd = first;
        for (const QTimeZone::OffsetData& change : zone.transitions(first, last)) {
            add(change);
            tableEnd = change.atUtc;
        }
        // After the table only the zone's lasting rule changes the clock, and
        // nextTransition follows it. Asked from a second after a change: Qt
        // 6.4 finds none from the table's last change itself.
        QTimeZone::OffsetData next = zone.nextTransition(tableEnd.addSecs(1));
        if (next.atUtc.isValid()) {
            const int64_t cycleStart =
                QDateTime(QDate(tableEnd.date().year() + 1, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
            // A day past the cycle, so that a time moved back into it finds
            // every period that could show it.
            const int64_t until = cycleStart + Cycle + WidestOffset;
            while (next.atUtc.isValid() && next.atUtc.toSecsSinceEpoch() <= until) {
                add(next);
                next = zone.nextTransition(next.atUtc.addSecs(1));
            }
            // A rule that ends has all its changes in the table.
            changes->cycleEnd = next.atUtc.isValid() ? cycleStart + Cycle : Latest;
        }
    }
    for (size_t i = 0; i < periods.size(); ++i) {
        Period& period = periods[i];
        period.uniqueBegin = i == 0 ? Earliest : period.start + std::max(period.offset, periods[i - 1].offset);
        period.uniqueEnd =
            i + 1 == periods.size() ? Latest : periods[i + 1].start + std::min(period.offset, periods[i + 1].offset);
    }
    changes_ = std::move(changes);
}

int64_t LocalClock::Instant(int64_t localSeconds, int64_t notBefore)
{
    if (localSeconds >= changes_->cycleEnd) {
        const int64_t shift = CyclesBack(localSeconds) * Cycle;
        const int64_t notBeforeInCycle = notBefore < Earliest + shift ? Earliest : notBefore - shift;
        return InstantInTable(localSeconds - shift, notBeforeInCycle) + shift;
    }
    return InstantInTable(localSeconds, notBefore);
}

int64_t LocalClock::InstantInTable(int64_t localSeconds, int64_t notBefore)
{
    const Period& period = changes_->periods[cursor_];
    if (localSeconds >= period.uniqueBegin && localSeconds < period.uniqueEnd) {
        return localSeconds - period.offset;
    }
    return InstantAmongPeriods(localSeconds, notBefore);
}

int64_t LocalClock::InstantAmongPeriods(int64_t localSeconds, int64_t notBefore)
{
    const std::vector<Period>& periods = changes_->periods;
    const auto startsAfter = [&periods](size_t i) { return i + 1 < periods.size() ? periods[i + 1].start : Latest; };
    size_t chosen = 0;
    int64_t instant = 0;
    bool found = false;
    size_t skippedInto = 0;
    bool skipped = false;
    for (size_t i = PeriodAt(localSeconds - WidestOffset); i < periods.size(); ++i) {
        const Period& period = periods[i];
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
        } else if (i > 0 && period.offset > periods[i - 1].offset
                   && localSeconds >= period.start + periods[i - 1].offset
                   && localSeconds < period.start + period.offset) {
            skippedInto = i;
            skipped = true;
        }
    }
    if (!found && skipped) {
        chosen = skippedInto;
        instant = localSeconds - periods[skippedInto - 1].offset;
        found = true;
    }
    if (!found) {
        // Only outside the years the changes were taken for.
        chosen = PeriodAt(localSeconds);
        instant = localSeconds - periods[chosen].offset;
    }
    cursor_ = chosen;
    return instant;
}

int64_t LocalClock::LocalSeconds(int64_t instant) const
{
    return instant + changes_->periods[PeriodAt(instant - CyclesBack(instant) * Cycle)].offset;
}

int64_t LocalClock::CyclesBack(int64_t seconds) const
{
    if (seconds < changes_->cycleEnd) {
        return 0;
    }
    return (seconds - (changes_->cycleEnd - Cycle)) / Cycle;
}

size_t LocalClock::PeriodAt(int64_t instant) const
{
    const std::vector<Period>& periods = changes_->periods;
    const auto after = std::upper_bound(periods.begin() + 1, periods.end(), instant,
                                        [](int64_t value, const Period& period) { return value < period.start; });
    return static_cast<size_t>(after - periods.begin()) - 1;
}

uint64_t LocalClock::Fingerprint() const
{
    // Each change's instant and offset, least significant byte first.
    uint64_t hash = ContentHashStart;
    const auto add = [&hash](int64_t value) {
        char bytes[sizeof value];
        for (size_t i = 0; i < sizeof value; ++i) {
            bytes[i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
        }
        hash = ContentHash(std::string_view(bytes, sizeof bytes), hash);
    };
    for (const Period& period : changes_->periods) {
        add(period.start);
        add(period.offset);
    }
    add(changes_->cycleEnd);
    return hash;
}
