#pragma once

// What a publisher would have sent to the broker, in order, for a test to
// look at.

#include "MessageSink.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

class RecordingSink : public MessageSink {
public:
    void Publish(MqttMessage message) override { messages.push_back(std::move(message)); }
    std::vector<std::string> Payloads(const std::string& topic) const
    {
        std::vector<std::string> payloads;
        for (const MqttMessage& message : messages) {
            if (message.topic == topic) {
                payloads.push_back(message.payload);
            }
        }
        return payloads;
    }
    std::vector<MqttMessage> messages;
};

inline void PrintTo(const MqttMessage& message, std::ostream* out)
{
    *out << message.topic << " " << (message.retain ? "retained " : "") << message.payload;
}
