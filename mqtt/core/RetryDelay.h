#pragma once

#include <chrono>

// How long to wait before the next try at the broker: doubling from the
// first wait up to the longest, and the first again once connected.
class RetryDelay {
public:
    static constexpr std::chrono::milliseconds DefaultFirst{1000};
    // A broker back after a restart is found within a minute.
    static constexpr std::chrono::milliseconds DefaultLongest{60000};

    explicit RetryDelay(std::chrono::milliseconds first = DefaultFirst,
                        std::chrono::milliseconds longest = DefaultLongest);

    // The wait before the next try; each call doubles the one after.
    std::chrono::milliseconds Next();
    void Reset() { next_ = first_; }

private:
    std::chrono::milliseconds first_;
    std::chrono::milliseconds longest_;
    std::chrono::milliseconds next_;
};
