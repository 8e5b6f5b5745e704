#pragma once

#include <fstream>
#include <string>

// The calling thread's read() and write() system calls so far, as the kernel
// counts them (every call, whether it moved bytes or not). Both stay 0 where
// the kernel keeps no such count.
struct ThreadIoCount {
    double reads = 0;
    double writes = 0;

    static ThreadIoCount Now()
    {
        ThreadIoCount count;
        std::ifstream io("/proc/thread-self/io");
        std::string key;
        double value = 0;
        while (io >> key >> value) {
            if (key == "syscr:")
                count.reads = value;
            else if (key == "syscw:")
                count.writes = value;
        }
        return count;
    }

    ThreadIoCount operator-(const ThreadIoCount& earlier) const
    {
        return {reads - earlier.reads, writes - earlier.writes};
    }
};
