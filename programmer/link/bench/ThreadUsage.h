#pragma once

#include <ctime>
#include <fstream>
#include <string>

// What the calling thread has used so far: CPU time, and read() and write()
// system calls as the kernel counts them (every call, whether it moved bytes
// or not; both stay 0 where the kernel keeps no such count).
struct ThreadUsage {
    double cpuSeconds = 0;
    double reads = 0;
    double writes = 0;

    static ThreadUsage Now()
    {
        constexpr double NanosPerSecond = 1e9;
        ThreadUsage usage;
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        usage.cpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / NanosPerSecond;
        std::ifstream io("/proc/thread-self/io");
        std::string key;
        double value = 0;
        while (io >> key >> value) {
            if (key == "syscr:")
                usage.reads = value;
            else if (key == "syscw:")
                usage.writes = value;
        }
        return usage;
    }

    ThreadUsage operator-(const ThreadUsage& earlier) const
    {
        return {cpuSeconds - earlier.cpuSeconds, reads - earlier.reads, writes - earlier.writes};
    }
};
