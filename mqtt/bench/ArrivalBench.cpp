// Delay from a line appended to the log to its arrival at a subscriber on the
// same machine, through tervalo-mqtt and a real mosquitto, beside the same
// broker path through mosquitto_pub (a new process per message, connect
// included) and through one client kept connected (the broker's own share);
// then tervalo-mqtt's CPU time and memory while idle, on a fresh log
// and after a year of log read at start.
//
//   mqtt_arrival_bench TERVALO_MQTT YEAR_LOG [samples]
//
// Not a test: it prints what it measured.

#include "MosquittoBroker.h"
#include "ProgramProcess.h"
#include "TestSubscriber.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testbroker::MosquittoBroker;
using testbroker::ProgramProcess;
using testbroker::TestSubscriber;

// Between two appends: the subscriber has long had the one before.
constexpr auto Spacing = 20ms;
constexpr auto IdleSpan = 10s;

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures Summary(std::vector<double> delays)
{
    std::sort(delays.begin(), delays.end());
    return {delays[delays.size() / 2], delays.back()};
}

double Milliseconds(Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

// User + system CPU seconds and the peak resident memory of a process.
std::pair<double, long> Usage(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long peakKb = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            peakKb = std::stol(line.substr(6));
    }
    return {double(utime + stime) / double(sysconf(_SC_CLK_TCK)), peakKb};
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TERVALO_MQTT YEAR_LOG [samples]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    const std::string yearLog = argv[2];
    const int samples = argc > 3 ? std::atoi(argv[3]) : 1000;
    const auto directory = std::filesystem::temp_directory_path() / ("tervalo-mqtt-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    // Its kept state here, not in the user's home.
    ::setenv("STATE_DIRECTORY", (directory / "state").c_str(), 1);
    const auto log = directory / "История.txt";
    std::ofstream(log, std::ios::binary).close();

    MosquittoBroker broker(directory / "broker", {});
    const std::string url = "mqtt://127.0.0.1:" + std::to_string(broker.Port());

    // Through tervalo-mqtt.
    TestSubscriber subscriber(broker.Port(), "bench/box/temperature");
    ProgramProcess publisher(
        program, {"--log", log.string(), "--broker", url, "--name", "box", "--topic-prefix", "bench", "--no-discovery"},
        directory / "stderr.txt");
    std::this_thread::sleep_for(500ms);
    std::vector<double> delays;
    {
        std::ofstream out(log, std::ios::binary | std::ios::app);
        for (int i = 0; i < samples; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "14.03.2005 %02d:%02d:%02d %02d\r\n", 12 + i / 3600, i / 60 % 60, i % 60,
                          i % 30);
            const auto appended = Clock::now();
            out << line << std::flush;
            const auto got = subscriber.WaitForCount("bench/box/temperature", size_t(i) + 1, 5s);
            if (got.size() < size_t(i) + 1) {
                std::fprintf(stderr, "reading %d did not arrive\n", i);
                return 1;
            }
            delays.push_back(Milliseconds(got.back().at - appended));
            std::this_thread::sleep_for(Spacing);
        }
    }
    const Figures through = Summary(delays);

    // The floor: mosquitto_pub, one process per message.
    TestSubscriber floorSubscriber(broker.Port(), "bench/floor");
    std::vector<double> floor;
    for (int i = 0; i < samples; ++i) {
        const auto started = Clock::now();
        const std::string command = "mosquitto_pub -h 127.0.0.1 -p " + std::to_string(broker.Port())
                                    + " -q 1 -t bench/floor -m " + std::to_string(i);
        if (std::system(command.c_str()) != 0) {
            return 1;
        }
        const auto got = floorSubscriber.WaitForCount("bench/floor", size_t(i) + 1, 5s);
        floor.push_back(Milliseconds(got.back().at - started));
    }
    const Figures pub = Summary(floor);

    // The broker's own share: one connected client publishing with QoS 1.
    TestSubscriber directSubscriber(broker.Port(), "bench/direct");
    mosquitto* direct = mosquitto_new(nullptr, true, nullptr);
    if (mosquitto_connect(direct, "127.0.0.1", broker.Port(), 30) != MOSQ_ERR_SUCCESS
        || mosquitto_loop_start(direct) != MOSQ_ERR_SUCCESS) {
        return 1;
    }
    std::vector<double> directDelays;
    for (int i = 0; i < samples; ++i) {
        const std::string payload = std::to_string(i);
        const auto started = Clock::now();
        mosquitto_publish(direct, nullptr, "bench/direct", static_cast<int>(payload.size()), payload.data(), 1, false);
        const auto got = directSubscriber.WaitForCount("bench/direct", size_t(i) + 1, 5s);
        directDelays.push_back(Milliseconds(got.back().at - started));
    }
    mosquitto_disconnect(direct);
    mosquitto_loop_stop(direct, false);
    mosquitto_destroy(direct);
    const Figures inProcess = Summary(directDelays);

    // Idle, after the readings above.
    const auto [cpuBefore, peakFresh] = Usage(publisher.Pid());
    std::this_thread::sleep_for(IdleSpan);
    const double idleFresh = Usage(publisher.Pid()).first - cpuBefore;

    // A year of log: read whole at start (only its latest reading goes out).
    const auto yearCopy = directory / "year.txt";
    std::filesystem::copy_file(yearLog, yearCopy);
    TestSubscriber yearSubscriber(broker.Port(), "year/box/temperature");
    const auto started = Clock::now();
    ProgramProcess yearPublisher(
        program,
        {"--log", yearCopy.string(), "--broker", url, "--name", "box", "--topic-prefix", "year", "--no-discovery"},
        directory / "year-stderr.txt");
    const auto first = yearSubscriber.WaitForCount("year/box/temperature", 1, 60s);
    if (first.empty()) {
        std::fprintf(stderr, "the year's latest reading did not arrive\n");
        return 1;
    }
    const double startMs = Milliseconds(first.front().at - started);
    const auto [cpuYear, peakYear] = Usage(yearPublisher.Pid());
    std::this_thread::sleep_for(IdleSpan);
    const double idleYear = Usage(yearPublisher.Pid()).first - cpuYear;

    std::printf("append -> arrival through tervalo-mqtt: median %.2f ms, worst %.2f ms (%d readings)\n", through.median,
                through.worst, samples);
    std::printf("mosquitto_pub -> arrival (floor):        median %.2f ms, worst %.2f ms (%d messages)\n", pub.median,
                pub.worst, samples);
    std::printf("publish -> arrival, one client kept:     median %.2f ms, worst %.2f ms (%d messages)\n",
                inProcess.median, inProcess.worst, samples);
    std::printf("idle, fresh log:  %.3f s CPU in %lld s, peak memory %ld kB\n", idleFresh,
                static_cast<long long>(IdleSpan.count()), peakFresh);
    std::printf("year of log:      latest reading out %.0f ms after start, %.2f s CPU, peak memory %ld kB\n", startMs,
                cpuYear, peakYear);
    std::printf("idle, after it:   %.3f s CPU in %lld s\n", idleYear, static_cast<long long>(IdleSpan.count()));
    std::filesystem::remove_all(directory);
    return 0;
}
