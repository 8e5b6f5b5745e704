#pragma once

#include <string>

// One message for the broker. Every message goes with QoS 1: readings and
// averages must not be lost, and the others are few.
struct MqttMessage {
    std::string topic;
    std::string payload;
    bool retain = false;

    bool operator==(const MqttMessage&) const = default;
};
