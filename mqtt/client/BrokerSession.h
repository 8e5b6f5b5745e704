#pragma once

#include "Backlog.h"
#include "BrokerSettings.h"
#include "BrokerWait.h"
#include "MessageSink.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

struct mosquitto;

// Keeps a connection to the broker on a thread of its own and hands it the
// messages of the log in order, with QoS 1, so that following the log never
// waits for the network. Messages stay in the backlog until the broker has
// taken them; while it is away they wait there (as many as its capacity
// holds, a day's worth by default; beyond it the oldest go, and their count
// is said when the broker is back).
//
// What the session says goes to say, one line each, from its thread:
// the broker unreachable, once until it is back, then that it is back. A
// broker that refuses the credentials, or a certificate that does not
// verify, ends the session: failed is called with the broker's reason, and
// nothing is tried again.
class BrokerSession : public MessageSink {
public:
    using Say = std::function<void(const std::string& line)>;

    BrokerSession(BrokerSettings settings, Say say, Say failed);
    BrokerSession(const BrokerSession&) = delete;
    BrokerSession& operator=(const BrokerSession&) = delete;
    // Stops, as Stop does.
    ~BrokerSession() override;

    void Start();
    // Any thread. Never waits for the broker.
    void Publish(MqttMessage message) override;
    // Says offline on the broker (when connected, after what waits, within
    // the stop time-out) and ends the connection; the last will stays unsent.
    void Stop();

    // Messages not yet taken by the broker.
    size_t Waiting() const;

private:
    enum class Outcome { Lost, Stopped, Failed };
    struct Connection;

    void Run();
    // One connection, from its connect to its end; reason: why it ended.
    Outcome Serve(std::string& reason, bool& saidAway);
    // What is wrong with the settings, if anything.
    std::optional<std::string> Configure(struct mosquitto* client);
    // Before a connect: nothing of the last one counts.
    void ForgetLastConnection();
    std::string Describe(int code) const;
    // A library error as the end of the connection.
    Outcome Lost(int code, std::string& reason) const;
    // While stopping: what waits, then offline, then the end.
    std::optional<Outcome> StopStep(Connection& connection);
    // One poll of the socket and the library's reads and writes; the end of
    // the connection, if it came.
    std::optional<Outcome> Exchange(const Connection& connection, std::string& reason);
    // Once connected: the connect messages, and what was said while away.
    void Announce(struct mosquitto* client, bool& saidAway);
    void SendWaiting(struct mosquitto* client);
    void WaitOrWake(std::chrono::milliseconds wait);
    void Wake();
    std::string Address() const;

    static void OnConnect(struct mosquitto* client, void* self, int code);
    static void OnPublish(struct mosquitto* client, void* self, int messageId);
    static void OnLog(struct mosquitto* client, void* self, int level, const char* text);

    BrokerSettings settings_;
    Say say_;
    Say failed_;
    BrokerWait wait_;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;

    mutable std::mutex mutex_;
    Backlog backlog_;
    // Ids of the backlog's first messages, handed to the library in order.
    std::deque<int> inFlight_;

    // Session thread only.
    // Connected in the current Serve.
    bool connected_ = false;
    bool everConnected_ = false;
    std::optional<int> refusal_;
    std::string lastError_;
    std::set<int> taken_;
};
