// Cost of the bus primitives and of a settings read, over the emulated chip
// in-process (software alone) and over a pseudo-terminal (the kernel tty
// path), beside the time the same work takes on the wire.
#include "PtyRig.h"
#include "ThreadIoCount.h"
#include "VirtualRig.h"
#include "WireTime.h"

#include "LinkTiming.h"

#include <benchmark/benchmark.h>

#include <exception>

namespace {

// Counters printed beside the time:
//   wire_us    the same work on a real wire, in microseconds;
//   cpu/wire   this thread's CPU time as a share of the wire time;
//   reads/op, writes/op   read() and write() system calls per operation.
void Report(benchmark::State& state, double wireUs, const ThreadIoCount& before)
{
    const ThreadIoCount io = ThreadIoCount::Now() - before;
    state.counters["wire_us"] = wireUs;
    state.counters["cpu/wire"] = benchmark::Counter(
        wireUs / WireTime::MicrosPerSecond,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["reads/op"] = benchmark::Counter(io.reads, benchmark::Counter::kAvgIterations);
    state.counters["writes/op"] = benchmark::Counter(io.writes, benchmark::Counter::kAvgIterations);
}

template <class Rig, class Operation>
void Run(benchmark::State& state, double wireUs, Operation operation)
{
    try {
        Rig rig;
        operation(rig);  // first call sets the line up; not what is measured
        const ThreadIoCount before = ThreadIoCount::Now();
        for (auto _ : state) {
            operation(rig);
            rig.Settle();
        }
        Report(state, wireUs, before);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

template <class Rig>
void OneWireReset(benchmark::State& state)
{
    Run<Rig>(state, WireTime::ResetUs, [](Rig& rig) { benchmark::DoNotOptimize(rig.Link().OneWireReset()); });
}

template <class Rig>
void OneWireByte(benchmark::State& state)
{
    Run<Rig>(state, WireTime::ByteUs,
             [](Rig& rig) { benchmark::DoNotOptimize(rig.Link().OneWireByte(LinkTiming::ReadSlotByte)); });
}

template <class Rig>
void ReadChipSettings(benchmark::State& state)
{
    Run<Rig>(state, WireTime::SettingsReadUs,
             [](Rig& rig) { benchmark::DoNotOptimize(rig.Chip().ReadChipSettings()); });
}

}  // namespace

BENCHMARK_TEMPLATE(OneWireReset, VirtualRig);
BENCHMARK_TEMPLATE(OneWireByte, VirtualRig);
BENCHMARK_TEMPLATE(ReadChipSettings, VirtualRig);
BENCHMARK_TEMPLATE(OneWireReset, PtyRig);
BENCHMARK_TEMPLATE(OneWireByte, PtyRig);
BENCHMARK_TEMPLATE(ReadChipSettings, PtyRig);

BENCHMARK_MAIN();
