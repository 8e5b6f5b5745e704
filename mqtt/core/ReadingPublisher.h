#pragma once

#include "LocalTimeText.h"
#include "LogReading.h"
#include "MessageSink.h"
#include "MqttMessage.h"
#include "TopicNames.h"
#include "WindowAverage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Turns what the log follower reads into the messages for the broker, in log
// order: each reading on temperature (retained) and state, each finished
// ten-minute window on average; temperature is the one a newcomer gets at
// once. The first read of the log publishes only its
// latest reading and window, not the history; a read from the start again
// (the log cut or replaced) publishes only what is newer than what was
// published, by the log's clock.
class ReadingPublisher {
public:
    ReadingPublisher(TopicNames topics, LocalClock clock, MessageSink& sink);

    // One read of the log; restarted: read from the log's start.
    void Read(bool restarted, std::span<const LogReading> readings, std::span<const WindowAverage> windows);

    // What goes out at every connect, before the readings waiting: online,
    // and the discovery configs unless discovery is off.
    static std::vector<MqttMessage> ConnectMessages(const TopicNames& topics, bool discovery, std::string_view version);
    // The last will, and what a clean stop says.
    static MqttMessage OfflineMessage(const TopicNames& topics);
    // Empty retained messages on the configs, which remove the sensors from
    // Home Assistant, and on the retained readings and availability.
    static std::vector<MqttMessage> Removal(const TopicNames& topics);

private:
    static bool IsNew(const LogStamp& stamp, const std::optional<int64_t>& lastPublished);
    void PublishReading(const LogReading& reading);
    void PublishWindow(const WindowAverage& window);

    TopicNames topics_;
    LocalTimeText times_;
    // Window starts have a converter of their own: they come after the
    // readings of a read, and would be taken for a clock set back.
    LocalTimeText windowTimes_;
    MessageSink& sink_;
    bool published_ = false;
    std::optional<int64_t> lastReadingLocal_;
    std::optional<int64_t> lastWindowLocal_;
};
