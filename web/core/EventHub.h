#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// The latest state of the logs, handed from the following thread to every
// live page's stream: a page waits for a newer one than it last sent. Only
// the latest is kept, so a slow page skips states instead of queueing them.
class EventHub {
public:
    struct Event {
        uint64_t sequence = 0;
        std::string data;
    };

    void Publish(std::string data);
    // The latest event when it is newer than sequence, at once or within
    // wait; nothing at the end of the wait or once closed (Closed tells).
    std::optional<Event> WaitAfter(uint64_t sequence, std::chrono::milliseconds wait);
    // Wakes every waiting stream for good: the server is stopping.
    void Close();
    bool Closed() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Event latest_;
    bool closed_ = false;
};
