// Cost of the bus primitives and of a settings read, over the emulated chip
// in-process (software alone) and over a pseudo-terminal (the kernel tty
// path; echoes at once, or 1 ms late as from a USB adapter), beside the time
// the same work takes on the wire; and the cost of
// the single library calls a time slot is made of, over the pseudo-terminal.
#include "PtyRig.h"
#include "ThreadUsage.h"
#include "UsbPtyRig.h"
#include "VirtualRig.h"
#include "WireTime.h"

#include "LinkTiming.h"

#include <benchmark/benchmark.h>

#include <exception>

namespace {

// Counters printed beside the time:
//   wire_us    the same work on a real wire, in microseconds;
//   cpu%wire   this thread's CPU time in percent of the wire time;
//   reads/op, writes/op   read() and write() system calls per operation.
void Report(benchmark::State& state, double wireUs, const ThreadUsage& before)
{
    constexpr double Percent = 100;
    const ThreadUsage used = ThreadUsage::Now() - before;
    const auto iterations = static_cast<double>(state.iterations());
    if (wireUs > 0 && iterations > 0) {
        state.counters["wire_us"] = wireUs;
        state.counters["cpu%wire"] = Percent * used.cpuSeconds * WireTime::MicrosPerSecond / (iterations * wireUs);
    }
    state.counters["reads/op"] = benchmark::Counter(used.reads, benchmark::Counter::kAvgIterations);
    state.counters["writes/op"] = benchmark::Counter(used.writes, benchmark::Counter::kAvgIterations);
}

template <class Rig, class Operation>
void Run(benchmark::State& state, double wireUs, Operation operation)
{
    try {
        Rig rig;
        operation(rig);  // first call sets the line up; not what is measured
        const ThreadUsage before = ThreadUsage::Now();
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
             [](Rig& rig) { benchmark::DoNotOptimize(rig.Chip().ReadChipSettings({})); });
}

// One library call over the pseudo-terminal, after `prepare`.
template <class Prepare, class Call>
void LibraryCall(benchmark::State& state, Prepare prepare, Call call)
{
    try {
        PtyRig rig;
        prepare(rig);
        const ThreadUsage before = ThreadUsage::Now();
        std::size_t i = 0;
        for (auto _ : state)
            call(rig.Adapter(), i++);
        Report(state, 0, before);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

using namespace LinkTiming;

void SlotLine(PtyRig& rig)
{
    rig.Adapter().SetModCOM(SlotBaud, DataBits, NoParity, OneStopBit, DtrOn, SupplyOn);
}

}  // namespace

BENCHMARK_TEMPLATE(OneWireReset, VirtualRig);
BENCHMARK_TEMPLATE(OneWireByte, VirtualRig);
BENCHMARK_TEMPLATE(ReadChipSettings, VirtualRig);
BENCHMARK_TEMPLATE(OneWireReset, PtyRig);
BENCHMARK_TEMPLATE(OneWireByte, PtyRig);
BENCHMARK_TEMPLATE(ReadChipSettings, PtyRig);
BENCHMARK_TEMPLATE(OneWireReset, UsbPtyRig);
BENCHMARK_TEMPLATE(OneWireByte, UsbPtyRig);
BENCHMARK_TEMPLATE(ReadChipSettings, UsbPtyRig);

// The mode asked for again, as every byte after the first does.
BENCHMARK_CAPTURE(LibraryCall, SetModCOM_same, SlotLine, [](SerialAdapter& port, std::size_t) {
    port.SetModCOM(SlotBaud, DataBits, NoParity, OneStopBit, DtrOn, SupplyOn);
});
// Reset rate and slot rate in turn, as a reset and the byte after it do.
BENCHMARK_CAPTURE(LibraryCall, SetModCOM_rate_switch, SlotLine, [](SerialAdapter& port, std::size_t i) {
    port.SetModCOM(i % 2 ? ResetBaud : SlotBaud, DataBits, NoParity, OneStopBit, DtrOn, SupplyOn);
});
BENCHMARK_CAPTURE(LibraryCall, PurgeCOM, SlotLine, [](SerialAdapter& port, std::size_t) { port.PurgeCOM(); });
// With no adapter the characters go nowhere, so only the write is timed.
BENCHMARK_CAPTURE(
    LibraryCall, TxByteCOM,
    [](PtyRig& rig) {
        SlotLine(rig);
        rig.Emulator().SetAdapterPresent(false);
    },
    [](SerialAdapter& port, std::size_t) { port.TxByteCOM(ReadSlotByte); });
// A poll that finds nothing: what every poll after the first costs while an
// echo is late.
BENCHMARK_CAPTURE(LibraryCall, RxDataCOM_empty, SlotLine, [](SerialAdapter& port, std::size_t) {
    uint8_t echo = 0;
    benchmark::DoNotOptimize(port.RxDataCOM(&echo, 1));
});

BENCHMARK_MAIN();
