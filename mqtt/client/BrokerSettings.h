#pragma once

#include "Backlog.h"
#include "BrokerAddress.h"
#include "MqttMessage.h"
#include "RetryDelay.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// How a session reaches its broker, and what it says there besides the log.
struct BrokerSettings {
    // Time for the broker to answer a connect (TCP, TLS and CONNACK); a host
    // that takes longer counts as unreachable.
    static constexpr std::chrono::milliseconds DefaultAnswerTimeout{10000};
    // What a stop waits for the broker to take the last messages.
    static constexpr std::chrono::milliseconds DefaultStopTimeout{2000};
    // The broker drops a client silent for 1.5 times this: the last will
    // goes out within a minute of a box that lost power.
    static constexpr int KeepAliveSeconds = 30;

    BrokerAddress broker;
    std::string clientId;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> caFile;  // nothing: the system's certificates

    MqttMessage lastWill;
    // Published at every connect, before the messages waiting.
    std::vector<MqttMessage> connectMessages;

    size_t backlogCapacity = Backlog::DayOfMessages;
    std::chrono::milliseconds firstRetry = RetryDelay::DefaultFirst;
    std::chrono::milliseconds longestRetry = RetryDelay::DefaultLongest;
    std::chrono::milliseconds answerTimeout = DefaultAnswerTimeout;
    std::chrono::milliseconds stopTimeout = DefaultStopTimeout;
};
