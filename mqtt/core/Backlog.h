#pragma once

#include "MqttMessage.h"

#include <cstddef>
#include <cstdint>
#include <deque>

// The messages not yet taken by the broker, oldest first. Bounded: when
// full, the oldest goes to make room, and is counted until the count is
// taken (to be said once).
class Backlog {
public:
    // A day of readings at the logger's 10.5 s cycle, with a state message
    // each, and the day's averages.
    static constexpr size_t DayOfMessages = 2 * 8229 + 144;

    explicit Backlog(size_t capacity = DayOfMessages);

    // True when the oldest message went to make room.
    bool Push(MqttMessage message);
    bool Empty() const { return messages_.empty(); }
    size_t Size() const { return messages_.size(); }
    const MqttMessage& At(size_t index) const { return messages_[index]; }
    void PopFront() { messages_.pop_front(); }

    // Messages dropped since the count was taken last.
    uint64_t TakeDropped();

private:
    size_t capacity_;
    std::deque<MqttMessage> messages_;
    uint64_t dropped_ = 0;
};
