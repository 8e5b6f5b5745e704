#include "ReadingPublisher.h"

#include "MqttPayloads.h"

#include <utility>

ReadingPublisher::ReadingPublisher(TopicNames topics, LocalClock clock, MessageSink& sink)
    : topics_(std::move(topics)), times_(clock), windowTimes_(std::move(clock)), sink_(sink)
{
}

void ReadingPublisher::Restarted()
{
    restarted_ = true;
    // A history is no news: only the latest of it.
    firstRead_ = !published_;
    latestReading_.reset();
    windows_.clear();
    pendingWindowLocal_ = lastWindowLocal_;
}

void ReadingPublisher::Record(const FollowedRecord& reading)
{
    if (firstRead_) {
        latestReading_ = reading;
    } else if (!restarted_ || IsNew(reading.stamp, lastReadingLocal_)) {
        PublishReading(reading);
    }
}

void ReadingPublisher::Window(const WindowAverage& window)
{
    if (firstRead_) {
        windows_.assign(1, window);
    } else if (!restarted_ || IsNew(window.start, pendingWindowLocal_)) {
        windows_.push_back(window);
        if (window.start.local) {
            pendingWindowLocal_ = window.start.local;
        }
    }
}

void ReadingPublisher::EndRead()
{
    if (latestReading_) {
        PublishReading(*latestReading_);
    }
    for (const WindowAverage& window : windows_) {
        PublishWindow(window);
    }
    restarted_ = false;
    firstRead_ = false;
    latestReading_.reset();
    windows_.clear();
    pendingWindowLocal_ = lastWindowLocal_;
}

bool ReadingPublisher::IsNew(const LogStamp& stamp, const std::optional<int64_t>& lastPublished)
{
    if (!lastPublished) {
        return true;
    }
    return stamp.local && *stamp.local > *lastPublished;
}

void ReadingPublisher::PublishReading(const FollowedRecord& reading)
{
    published_ = true;
    if (reading.stamp.local) {
        lastReadingLocal_ = reading.stamp.local;
    }
    const std::optional<std::string> time = times_.Text(reading.stamp);
    sink_.Publish({topics_.Temperature(), MqttPayloads::Temperature(reading.temperature), true});
    sink_.Publish({topics_.State(), MqttPayloads::State(reading.temperature, time), false});
}

void ReadingPublisher::PublishWindow(const WindowAverage& window)
{
    published_ = true;
    if (window.start.local) {
        lastWindowLocal_ = window.start.local;
    }
    sink_.Publish({topics_.Average(), MqttPayloads::Average(window.average, windowTimes_.Text(window.start)), false});
}

std::vector<MqttMessage> ReadingPublisher::ConnectMessages(const TopicNames& topics, bool discovery,
                                                           std::string_view version)
{
    std::vector<MqttMessage> messages;
    messages.push_back({topics.Availability(), std::string(MqttPayloads::Online), true});
    if (discovery) {
        for (const std::string_view sensor : {MqttPayloads::TemperatureSensor, MqttPayloads::AverageSensor}) {
            messages.push_back(
                {topics.DiscoveryConfig(sensor), MqttPayloads::DiscoveryConfig(topics, sensor, version), true});
        }
    }
    return messages;
}

MqttMessage ReadingPublisher::OfflineMessage(const TopicNames& topics)
{
    return {topics.Availability(), std::string(MqttPayloads::Offline), true};
}

std::vector<MqttMessage> ReadingPublisher::Removal(const TopicNames& topics)
{
    std::vector<MqttMessage> messages;
    for (const std::string_view sensor : {MqttPayloads::TemperatureSensor, MqttPayloads::AverageSensor}) {
        messages.push_back({topics.DiscoveryConfig(sensor), std::string(), true});
    }
    messages.push_back({topics.Temperature(), std::string(), true});
    messages.push_back({topics.Availability(), std::string(), true});
    return messages;
}
