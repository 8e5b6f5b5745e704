// The local clock's start and its reading of stamps, past Qt's table of
// changes as well (it ends in 2037; the clock then takes 400 years of the
// zone's rule and moves later times back by whole cycles):
// - the start: the zone's changes taken, per zone;
// - a copy, as tervalo-web makes per request;
// - a day of readings ten seconds apart read into instants and back, in a
//   year of the table (2005), of the rule's first cycle (2040) and of a
//   later one (9999).
//
// Measured on the 2-core VM ("AMD EPYC", 2.1 GHz), RelWithDebInfo, while
// other builds kept the load average at 4-5, processor time (medians):
//   start              Berlin, New York, Sydney 2.2-3.6 ms: about 920
//                      changes (29 KB, shared by copies), nearly all of it
//                      Qt's nextTransition for the rule's 400 years; with
//                      the table alone (before) 36-47 us. Kolkata 1 us, UTC
//                      0.1 us.
//   copy               5 ns (120 ns while each copy held its own table)
//   a day of readings  8640 stamps in 80-140 us in 2005 and 2040, 105-190 us
//                      in 9999: 10-20 ns a stamp read in and shown back,
//                      the move back by whole cycles included
#include "CivilCalendar.h"
#include "LocalClock.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <limits>

namespace {

const char* const Zones[] = {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Kolkata", "UTC"};

void BM_ClockStart(benchmark::State& state)
{
    const QTimeZone zone(Zones[state.range(0)]);
    for (auto _ : state) {
        LocalClock clock(zone);
        benchmark::DoNotOptimize(clock);
    }
    state.SetLabel(Zones[state.range(0)]);
}
BENCHMARK(BM_ClockStart)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_ClockCopy(benchmark::State& state)
{
    const LocalClock clock(QTimeZone("Europe/Berlin"));
    for (auto _ : state) {
        LocalClock copy = clock;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ClockCopy);

void BM_DayOfReadings(benchmark::State& state)
{
    constexpr int64_t Step = 10;
    constexpr int64_t Day = civil::SecondsPerDay;
    const int year = static_cast<int>(state.range(0));
    LocalClock clock(QTimeZone("Europe/Berlin"));
    // A summer day, through the hours of the clock's own period.
    const int64_t start = civil::DaysFromDate({year, 7, 15}) * Day;
    for (auto _ : state) {
        int64_t previous = std::numeric_limits<int64_t>::min();
        for (int64_t local = start; local < start + Day; local += Step) {
            previous = clock.Instant(local, previous);
            benchmark::DoNotOptimize(clock.LocalSeconds(previous));
        }
    }
    state.SetItemsProcessed(state.iterations() * (Day / Step));
}
BENCHMARK(BM_DayOfReadings)->Arg(2005)->Arg(2040)->Arg(9999)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
