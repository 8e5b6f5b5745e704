#pragma once

#include "MqttMessage.h"

// Takes the messages of readings and averages, in log order, for the broker.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Publish(MqttMessage message) = 0;
};
