#include "EventHub.h"

void EventHub::Publish(std::string data)
{
    {
        const std::lock_guard lock(mutex_);
        ++latest_.sequence;
        latest_.data = std::move(data);
    }
    changed_.notify_all();
}

std::optional<EventHub::Event> EventHub::WaitAfter(uint64_t sequence, std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [&] { return closed_ || latest_.sequence > sequence; });
    if (closed_ || latest_.sequence <= sequence) {
        return std::nullopt;
    }
    return latest_;
}

void EventHub::Close()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool EventHub::Closed() const
{
    const std::lock_guard lock(mutex_);
    return closed_;
}
