#include "Backlog.h"

#include <utility>

Backlog::Backlog(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

bool Backlog::Push(MqttMessage message)
{
    bool dropped = false;
    if (messages_.size() >= capacity_) {
        messages_.pop_front();
        ++dropped_;
        dropped = true;
    }
    messages_.push_back(std::move(message));
    return dropped;
}

uint64_t Backlog::TakeDropped()
{
    return std::exchange(dropped_, 0);
}
