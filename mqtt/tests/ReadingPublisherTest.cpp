#include "ReadingPublisher.h"

#include "RecordingSink.h"
#include "StampReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

LogStamp Stamp(const char* line)
{
    LogStamp stamp;
    std::memcpy(stamp.date.data(), line, stamp.date.size());
    std::memcpy(stamp.time.data(), line + stamp.date.size() + 1, stamp.time.size());
    stamp.local = StampReader().Read(line);
    return stamp;
}

FollowedRecord Reading(uint64_t line, const char* stamp, int temperature)
{
    return {line, Stamp(stamp), temperature};
}

// One read as the follower hands it over; restarted: from the log's start.
void Read(ReadingPublisher& publisher, bool restarted, std::span<const FollowedRecord> readings,
          std::span<const WindowAverage> windows)
{
    if (restarted) {
        publisher.Restarted();
    }
    for (const FollowedRecord& reading : readings) {
        publisher.Record(reading);
    }
    for (const WindowAverage& window : windows) {
        publisher.Window(window);
    }
    publisher.EndRead();
}

class ReadingPublisherTest : public testing::Test {
protected:
    const TopicNames topics{"tervalo", "box", "homeassistant"};
    RecordingSink sink;
    ReadingPublisher publisher{topics, LocalClock(QTimeZone("Europe/Moscow")), sink};
};

TEST_F(ReadingPublisherTest, FirstReadPublishesOnlyTheLatest)
{
    const std::vector<FollowedRecord> history = {Reading(1, "14.03.2005 12:30:05", 21),
                                                 Reading(2, "14.03.2005 12:30:16", 22)};
    const std::vector<WindowAverage> windows = {{Stamp("14.03.2005 12:20:00"), 20.0},
                                                {Stamp("14.03.2005 12:30:05"), 21.25}};
    Read(publisher, true, history, windows);
    ASSERT_EQ(sink.messages.size(), 3u);
    EXPECT_EQ(sink.messages[0], (MqttMessage{"tervalo/box/temperature", "22", true}));
    EXPECT_EQ(sink.messages[1],
              (MqttMessage{"tervalo/box/state", R"({"temperature":22,"time":"2005-03-14T12:30:16+03:00"})", false}));
    EXPECT_EQ(sink.messages[2],
              (MqttMessage{"tervalo/box/average", R"({"average":21.3,"start":"2005-03-14T12:30:05+03:00"})", false}));
}

TEST_F(ReadingPublisherTest, LaterReadsPublishEveryReadingInOrder)
{
    Read(publisher, true, {}, {});
    const std::vector<FollowedRecord> added = {Reading(1, "14.03.2005 12:30:05", 21),
                                               Reading(2, "14.03.2005 12:30:16", -5),
                                               Reading(3, "14.03.2005 12:30:26", 23)};
    Read(publisher, false, added, {});
    EXPECT_EQ(sink.Payloads("tervalo/box/temperature"), (std::vector<std::string>{"21", "-5", "23"}));
    EXPECT_EQ(sink.Payloads("tervalo/box/state").size(), 3u);
}

// A log cut (or replaced) is read again from its start: only what is newer
// than what went out is news.
TEST_F(ReadingPublisherTest, RestartPublishesOnlyNewerReadings)
{
    Read(publisher, true, std::vector{Reading(1, "14.03.2005 12:30:05", 21), Reading(2, "14.03.2005 12:30:16", 22)},
         {});
    Read(publisher, true,
         std::vector{Reading(1, "14.03.2005 12:30:05", 21), Reading(2, "14.03.2005 12:30:16", 22),
                     Reading(3, "14.03.2005 12:30:26", 23), Reading(4, "14.03.2005 12:30:37", 24)},
         {});
    Read(publisher, true, std::vector{Reading(1, "14.03.2005 12:30:48", 25)}, {});
    EXPECT_EQ(sink.Payloads("tervalo/box/temperature"), (std::vector<std::string>{"22", "23", "24", "25"}));
}

TEST_F(ReadingPublisherTest, ConnectAndStopMessages)
{
    const std::vector<MqttMessage> withDiscovery = ReadingPublisher::ConnectMessages(topics, true, "1.0.0");
    ASSERT_EQ(withDiscovery.size(), 3u);
    EXPECT_EQ(withDiscovery[0], (MqttMessage{"tervalo/box/availability", "online", true}));
    EXPECT_EQ(withDiscovery[1].topic, "homeassistant/sensor/tervalo_box/temperature/config");
    EXPECT_EQ(withDiscovery[2].topic, "homeassistant/sensor/tervalo_box/average/config");
    EXPECT_TRUE(withDiscovery[1].retain && withDiscovery[2].retain);
    EXPECT_EQ(ReadingPublisher::ConnectMessages(topics, false, "1.0.0").size(), 1u);
    EXPECT_EQ(ReadingPublisher::OfflineMessage(topics), (MqttMessage{"tervalo/box/availability", "offline", true}));
    // Every retained topic is emptied, and nothing else is sent.
    std::vector<std::string> removed;
    for (const MqttMessage& removal : ReadingPublisher::Removal(topics)) {
        EXPECT_TRUE(removal.payload.empty() && removal.retain);
        removed.push_back(removal.topic);
    }
    EXPECT_EQ(removed, (std::vector<std::string>{withDiscovery[1].topic, withDiscovery[2].topic,
                                                 "tervalo/box/temperature", "tervalo/box/availability"}));
}

}  // namespace
