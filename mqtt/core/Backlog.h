#pragma once

#include "MqttMessage.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// The messages not yet taken by the broker, oldest first. Bounded: when
// full, the oldest goes to make room, and is counted until the count is
// taken (to be said once).
class Backlog {
public:
    // The logger's cycle: a reading every 10.5 s, each going out as a
    // temperature and a state message, and an average every ten minutes.
    static constexpr std::chrono::milliseconds ReadingCycle{10500};
    static constexpr size_t MessagesPerReading = 2;
    static constexpr std::chrono::minutes AverageWindow{10};
    static constexpr std::chrono::seconds Day{std::chrono::days(1)};
    // A day of them: what a box whose broker is away for a night keeps.
    static constexpr size_t DayOfMessages =
        MessagesPerReading * static_cast<size_t>((Day + ReadingCycle - std::chrono::milliseconds(1)) / ReadingCycle)
        + static_cast<size_t>(Day / AverageWindow);

    explicit Backlog(size_t capacity = DayOfMessages);

    // True when the oldest message went to make room.
    bool Push(MqttMessage message);
    bool Empty() const { return messages_.empty(); }
    size_t Size() const { return messages_.size(); }
    const MqttMessage& At(size_t index) const { return messages_[index]; }
    void PopFront() { messages_.pop_front(); }

    // Messages dropped since the count was taken last.
    uint64_t TakeDropped();

    // How long the logger takes to fill the backlog, whole seconds: the
    // stretch of readings it holds while the broker is away.
    std::chrono::seconds Span() const;
    // The span in its largest whole unit, as said when messages were
    // dropped: "a day", "12 hours", "15 seconds".
    std::string SpanText() const;

private:
    size_t capacity_;
    std::deque<MqttMessage> messages_;
    uint64_t dropped_ = 0;
};
