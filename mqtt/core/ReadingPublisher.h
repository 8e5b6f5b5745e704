#pragma once

#include "FollowSink.h"
#include "LocalTimeText.h"
#include "MessageSink.h"
#include "MqttMessage.h"
#include "TopicNames.h"
#include "WindowAverage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Turns what the log follower reads into the messages for the broker, in log
// order: each reading on temperature (retained) and state, each finished
// ten-minute window on average; temperature is the one a newcomer gets at
// once. The first read of the log publishes only its
// latest reading and window, not the history; a read from the start again
// (the log cut or replaced) publishes only what is newer than what was
// published, by the log's clock.
//
// A read comes as the follower hands it over, one reading and window at a
// time, then EndRead: the readings go out as they come, the windows after
// them at EndRead, and of a first read only the latest of each is held.
class ReadingPublisher : public FollowSink {
public:
    ReadingPublisher(TopicNames topics, LocalClock clock, MessageSink& sink);

    // The read is from the log's start.
    void Restarted() override;
    void Record(const FollowedRecord& reading) override;
    void Window(const WindowAverage& window) override;
    // After the last reading and window of a read.
    void EndRead();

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
    void PublishReading(const FollowedRecord& reading);
    void PublishWindow(const WindowAverage& window);

    TopicNames topics_;
    LocalTimeText times_;
    // Window starts have a converter of their own: they come after the
    // readings of a read, and would be taken for a clock set back.
    LocalTimeText windowTimes_;
    MessageSink& sink_;
    bool published_ = false;
    // The read going on is from the log's start, and the first to publish.
    bool restarted_ = false;
    bool firstRead_ = false;
    std::optional<FollowedRecord> latestReading_;
    // The windows of the read to go out, after its readings; what the last
    // of them will set lastWindowLocal_ to.
    std::vector<WindowAverage> windows_;
    std::optional<int64_t> pendingWindowLocal_;
    std::optional<int64_t> lastReadingLocal_;
    std::optional<int64_t> lastWindowLocal_;
};
