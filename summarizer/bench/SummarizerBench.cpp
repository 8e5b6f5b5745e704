// The routine on a year of log held in memory: no process start, no reading.

#include "LogGenerator.h"
#include "Summarizer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr size_t LinesInAYear = 3'000'000;
constexpr size_t PieceSize = 512 * 1024;  // as the command maps the file

const std::string& YearOfLog()
{
    static const std::string log = [] {
        std::string text;
        LogGenerator generator;
        for (size_t i = 0; i < LinesInAYear; ++i) {
            generator.AppendLine(text);
        }
        return text;
    }();
    return log;
}

void BM_SummarizeYear(benchmark::State& state)
{
    const std::string& log = YearOfLog();
    std::vector<std::string_view> pieces;
    for (size_t at = 0; at < log.size(); at += PieceSize) {
        pieces.push_back(std::string_view(log).substr(at, PieceSize));
    }
    for (auto _ : state) {
        Summarizer summarizer;
        benchmark::DoNotOptimize(summarizer.Summarize(pieces));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * LinesInAYear));
}
BENCHMARK(BM_SummarizeYear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
