// What checking the four ports costs in reading the port map, for a map
// file of the usual kind and for the files that are not one: a file that is
// one line of 100 MB, the largest file still read (one line or many short
// ones) and a FIFO. Each run looks up COM1..COM4, as a program does when it
// greys its port menu. Peak memory is the process's high-water mark after
// the case, in KiB.
#include "PortMap.h"
#include "ScratchDir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MapFileLimit = 64 * 1024;
constexpr std::size_t HugeLine = 100 * 1024 * 1024;
constexpr std::size_t CommentLine = 80;
constexpr std::size_t WriteChunk = 1024 * 1024;

const ScratchDir& Dir()
{
    static const ScratchDir dir;
    return dir;
}

std::string Typical()
{
    return Dir().Write("typical.conf",
                       "# adapters\n"
                       "COM1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
                       "COM3=/dev/ttyUSB1\n");
}

std::string OneLine(const char* name, std::size_t bytes)
{
    const std::string path = Dir().File(name);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string chunk(WriteChunk, 'x');
    for (std::size_t left = bytes; fd >= 0 && left > 0;) {
        const std::size_t n = std::min(left, chunk.size());
        if (write(fd, chunk.data(), n) != static_cast<ssize_t>(n))
            break;
        left -= n;
    }
    if (fd >= 0)
        close(fd);
    return path;
}

std::string ShortLines()
{
    std::string text;
    while (text.size() + CommentLine <= MapFileLimit)
        text += std::string(CommentLine - 1, '#') + "\n";
    return Dir().Write("short-lines.conf", text);
}

std::string Fifo()
{
    const std::string path = Dir().File("fifo.conf");
    mkfifo(path.c_str(), 0600);
    return path;
}

void CheckFourPorts(benchmark::State& state, const std::string& file)
{
    const std::vector<std::string> files = {file};
    for (auto _ : state) {
        for (int port = comapi32::PortMap::FirstPort; port <= comapi32::PortMap::LastPort; ++port)
            benchmark::DoNotOptimize(comapi32::PortMap::DevicePath(port, files));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakKiB"] = static_cast<double>(usage.ru_maxrss);
}

void BM_TypicalMap(benchmark::State& state)
{
    CheckFourPorts(state, Typical());
}

void BM_ShortLinesAtTheSizeLimit(benchmark::State& state)
{
    CheckFourPorts(state, ShortLines());
}

void BM_OneLineAtTheSizeLimit(benchmark::State& state)
{
    CheckFourPorts(state, OneLine("one-line.conf", MapFileLimit));
}

void BM_HundredMegabyteLine(benchmark::State& state)
{
    CheckFourPorts(state, OneLine("huge-line.conf", HugeLine));
}

void BM_Fifo(benchmark::State& state)
{
    CheckFourPorts(state, Fifo());
}

}  // namespace

// Typical first: the cases after it are measured against it.
BENCHMARK(BM_TypicalMap);
BENCHMARK(BM_ShortLinesAtTheSizeLimit);
BENCHMARK(BM_OneLineAtTheSizeLimit);
BENCHMARK(BM_HundredMegabyteLine);
BENCHMARK(BM_Fifo);
BENCHMARK_MAIN();
