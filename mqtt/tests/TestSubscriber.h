#pragma once

// A subscriber for the tests, through the same client library: collects what
// arrives on a topic filter, with the time it arrived.

#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace testbroker {

struct Received {
    std::string topic;
    std::string payload;
    bool retained = false;
    std::chrono::steady_clock::time_point at;
};

class TestSubscriber {
public:
    // persistentId: a session the broker keeps (and queues for) while this
    // subscriber is away, over a restart of a broker with persistence.
    TestSubscriber(uint16_t port, std::string filter, const std::string& user = {}, const std::string& password = {},
                   const std::string& persistentId = {})
        : filter_(std::move(filter))
    {
        mosquitto_lib_init();
        client_ = mosquitto_new(persistentId.empty() ? nullptr : persistentId.c_str(), persistentId.empty(), this);
        mosquitto_reconnect_delay_set(client_, 1, 1, false);
        mosquitto_connect_callback_set(client_, [](mosquitto* client, void* self, int code) {
            if (code == 0) {
                mosquitto_subscribe(client, nullptr, static_cast<TestSubscriber*>(self)->filter_.c_str(), 1);
            }
        });
        if (!user.empty()) {
            mosquitto_username_pw_set(client_, user.c_str(), password.c_str());
        }
        mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* message) {
            auto* subscriber = static_cast<TestSubscriber*>(self);
            const std::lock_guard lock(subscriber->mutex_);
            subscriber->received_.push_back(
                {message->topic, std::string(static_cast<const char*>(message->payload), message->payloadlen),
                 message->retain, std::chrono::steady_clock::now()});
            subscriber->arrived_.notify_all();
        });
        mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
            auto* subscriber = static_cast<TestSubscriber*>(self);
            const std::lock_guard lock(subscriber->mutex_);
            subscriber->subscribed_ = true;
            subscriber->arrived_.notify_all();
        });
        if (mosquitto_connect(client_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS
            || mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS) {
            throw std::runtime_error("the subscriber could not connect");
        }
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(5), [this] { return subscribed_; });
    }
    ~TestSubscriber()
    {
        mosquitto_disconnect(client_);
        mosquitto_loop_stop(client_, false);
        mosquitto_destroy(client_);
        mosquitto_lib_cleanup();
    }

    // Waits until done holds for what arrived, at most timeout; what arrived.
    std::vector<Received> WaitFor(const std::function<bool(const std::vector<Received>&)>& done,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, timeout, [&] { return done(received_); });
        return received_;
    }
    // Waits until count messages arrived on topic.
    std::vector<Received> WaitForCount(const std::string& topic, size_t count,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        return On(topic,
                  WaitFor([&](const std::vector<Received>& all) { return On(topic, all).size() >= count; }, timeout));
    }
    static std::vector<Received> On(const std::string& topic, const std::vector<Received>& all)
    {
        std::vector<Received> on;
        for (const Received& message : all) {
            if (message.topic == topic) {
                on.push_back(message);
            }
        }
        return on;
    }

private:
    std::string filter_;
    mosquitto* client_ = nullptr;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Received> received_;
    bool subscribed_ = false;
};

}  // namespace testbroker
