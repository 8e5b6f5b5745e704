#include "Backlog.h"

#include <array>
#include <utility>

namespace {

struct SpanUnit {
    std::chrono::seconds length;
    const char* one;
    const char* many;
};

// Largest first.
constexpr std::array SpanUnits = {
    SpanUnit{std::chrono::days(1), "a day", "days"},
    SpanUnit{std::chrono::hours(1), "an hour", "hours"},
    SpanUnit{std::chrono::minutes(1), "a minute", "minutes"},
    SpanUnit{std::chrono::seconds(1), "a second", "seconds"},
};

}  // namespace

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

std::chrono::seconds Backlog::Span() const
{
    // Whole days apart, so that no capacity overflows the product.
    const auto days = static_cast<int64_t>(capacity_ / DayOfMessages);
    const auto rest = static_cast<int64_t>(capacity_ % DayOfMessages);
    return Day * days + Day * rest / static_cast<int64_t>(DayOfMessages);
}

std::string Backlog::SpanText() const
{
    const std::chrono::seconds span = Span();
    for (const SpanUnit& unit : SpanUnits) {
        const int64_t count = span / unit.length;
        if (count == 1) {
            return unit.one;
        }
        if (count > 1) {
            return std::to_string(count) + " " + unit.many;
        }
    }
    return "less than a second";
}
