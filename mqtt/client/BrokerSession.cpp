#include "BrokerSession.h"

#include <mosquitto.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int QualityOfService = 1;
// Messages handed to the library before the broker took them: the library's
// own send maximum, so that none waits inside it.
constexpr size_t InFlightWindow = 20;
// The longest poll: the library's keep-alive is kept between two.
constexpr std::chrono::milliseconds LongestPoll{1000};
// Answers to a connect that no retry changes.
constexpr std::array FinalRefusals = {1, 2, 4, 5};  // protocol, client id, credentials, not authorised

bool IsFinal(int refusal)
{
    for (const int code : FinalRefusals) {
        if (code == refusal) {
            return true;
        }
    }
    return false;
}

int PollTimeout(std::chrono::milliseconds wait)
{
    return static_cast<int>(std::clamp(wait, std::chrono::milliseconds(0), LongestPoll).count());
}

struct ClientDeleter {
    void operator()(struct mosquitto* client) const { mosquitto_destroy(client); }
};

}  // namespace

BrokerSession::BrokerSession(BrokerSettings settings, Say say, Say failed)
    : settings_(std::move(settings)),
      say_(std::move(say)),
      failed_(std::move(failed)),
      backlog_(settings_.backlogCapacity)
{
    mosquitto_lib_init();
}

BrokerSession::~BrokerSession()
{
    Stop();
    mosquitto_lib_cleanup();
}

void BrokerSession::Start()
{
    thread_ = std::thread([this] { Run(); });
}

void BrokerSession::Publish(MqttMessage message)
{
    {
        const std::lock_guard lock(mutex_);
        if (backlog_.Push(std::move(message)) && !inFlight_.empty()) {
            inFlight_.pop_front();  // the oldest went, sent or not
        }
    }
    Wake();
}

void BrokerSession::Stop()
{
    stopping_ = true;
    Wake();
    if (thread_.joinable()) {
        thread_.join();
    }
}

size_t BrokerSession::Waiting() const
{
    const std::lock_guard lock(mutex_);
    return backlog_.Size();
}

std::string BrokerSession::Address() const
{
    const bool v6 = settings_.broker.host.find(':') != std::string::npos;
    return std::string(settings_.broker.tls ? "mqtts://" : "mqtt://") + (v6 ? "[" : "") + settings_.broker.host
           + (v6 ? "]" : "") + ":" + std::to_string(settings_.broker.port);
}

void BrokerSession::Run()
{
    RetryDelay delay(settings_.firstRetry, settings_.longestRetry);
    bool saidAway = false;
    while (!stopping_) {
        std::string reason;
        connected_ = false;
        const Outcome outcome = Serve(reason, saidAway);
        if (outcome == Outcome::Failed) {
            failed_("Broker " + Address() + ": " + reason);
            return;
        }
        if (outcome == Outcome::Stopped) {
            break;
        }
        if (connected_) {
            delay.Reset();
        }
        if (!saidAway) {
            say_("Broker " + Address() + " unreachable: " + reason + " Trying again; the readings wait.");
            saidAway = true;
        }
        WaitOrWake(delay.Next());
    }
    if (const size_t waiting = Waiting(); waiting > 0) {
        say_(std::to_string(waiting) + " messages were not taken by broker " + Address() + " before the stop.");
    }
}

std::optional<std::string> BrokerSession::Configure(struct mosquitto* client)
{
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(client, &BrokerSession::OnConnect);
    mosquitto_publish_callback_set(client, &BrokerSession::OnPublish);
    mosquitto_log_callback_set(client, &BrokerSession::OnLog);
    if (settings_.username) {
        const char* password = settings_.password ? settings_.password->c_str() : nullptr;
        if (mosquitto_username_pw_set(client, settings_.username->c_str(), password) != MOSQ_ERR_SUCCESS) {
            return "the user name is no UTF-8 text.";
        }
    }
    const MqttMessage& will = settings_.lastWill;
    if (!will.topic.empty()
        && mosquitto_will_set(client, will.topic.c_str(), static_cast<int>(will.payload.size()), will.payload.data(),
                              QualityOfService, will.retain)
               != MOSQ_ERR_SUCCESS) {
        return "the last will's topic is refused.";
    }
    if (settings_.broker.tls) {
        // A libmosquitto built without TLS (Windows': no OpenSSL for mingw)
        // refuses every TLS option.
        if (mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, settings_.caFile ? 0 : 1)
            == MOSQ_ERR_NOT_SUPPORTED) {
            return "this build has no TLS: give an mqtt:// broker.";
        }
        if (settings_.caFile) {
            if (mosquitto_tls_set(client, settings_.caFile->c_str(), nullptr, nullptr, nullptr, nullptr)
                != MOSQ_ERR_SUCCESS) {
                return "cannot read the certificate authority file \"" + *settings_.caFile + "\".";
            }
        }
    }
    return std::nullopt;
}

// One connection's course, from its connect to its end.
struct BrokerSession::Connection {
    struct mosquitto* client = nullptr;
    // The broker must have answered the connect by then.
    Clock::time_point answerBy;
    bool announced = false;
    // The offline message of a stop, once published; -1 without a will.
    std::optional<int> offlineId;
    // A stop ends the connection by then, whatever is left.
    std::optional<Clock::time_point> stopBy;
};

BrokerSession::Outcome BrokerSession::Serve(std::string& reason, bool& saidAway)
{
    const std::unique_ptr<struct mosquitto, ClientDeleter> owned(mosquitto_new(settings_.clientId.c_str(), true, this));
    if (owned == nullptr) {
        reason = std::strerror(errno);
        return Outcome::Failed;
    }
    if (const auto error = Configure(owned.get())) {
        reason = *error;
        return Outcome::Failed;
    }
    ForgetLastConnection();
    const int code = mosquitto_connect(owned.get(), settings_.broker.host.c_str(), settings_.broker.port,
                                       BrokerSettings::KeepAliveSeconds);
    if (code != MOSQ_ERR_SUCCESS) {
        return Lost(code, reason);
    }
    Connection connection;
    connection.client = owned.get();
    connection.answerBy = Clock::now() + settings_.answerTimeout;
    while (true) {
        if (stopping_) {
            if (const auto end = StopStep(connection)) {
                return *end;
            }
        }
        if (const auto end = Exchange(connection, reason)) {
            return *end;
        }
        if (!connected_) {
            if (Clock::now() >= connection.answerBy) {
                reason = "no answer within " + std::to_string(settings_.answerTimeout.count()) + " ms.";
                return Outcome::Lost;
            }
            continue;
        }
        if (!connection.announced) {
            connection.announced = true;
            Announce(connection.client, saidAway);
        }
        SendWaiting(connection.client);
    }
}

void BrokerSession::ForgetLastConnection()
{
    refusal_.reset();
    lastError_.clear();
    taken_.clear();
    const std::lock_guard lock(mutex_);
    inFlight_.clear();  // what was not taken goes again
}

std::string BrokerSession::Describe(int code) const
{
    if (code == MOSQ_ERR_ERRNO) {
        return BrokerWait::ErrorText(errno) + ".";
    }
    if (code == MOSQ_ERR_TLS && !lastError_.empty()) {
        return "TLS: " + lastError_ + ".";
    }
    return mosquitto_strerror(code);
}

BrokerSession::Outcome BrokerSession::Lost(int code, std::string& reason) const
{
    reason = Describe(code);
    // A handshake that fails before any connect succeeded is the
    // certificate or the settings, not the network: no retry mends it.
    return code == MOSQ_ERR_TLS && !everConnected_ ? Outcome::Failed : Outcome::Lost;
}

std::optional<BrokerSession::Outcome> BrokerSession::StopStep(Connection& connection)
{
    if (!connected_) {
        return Outcome::Stopped;
    }
    if (!connection.stopBy) {
        connection.stopBy = Clock::now() + settings_.stopTimeout;
    }
    // What waits goes first, then offline (when there is a will).
    const MqttMessage& will = settings_.lastWill;
    if (!connection.offlineId && Waiting() == 0) {
        int id = -1;
        if (!will.topic.empty()) {
            mosquitto_publish(connection.client, &id, will.topic.c_str(), static_cast<int>(will.payload.size()),
                              will.payload.data(), QualityOfService, will.retain);
        }
        connection.offlineId = id;
    }
    const std::optional<int>& offline = connection.offlineId;
    if ((offline && (*offline < 0 || taken_.contains(*offline))) || Clock::now() >= *connection.stopBy) {
        mosquitto_disconnect(connection.client);
        return Outcome::Stopped;
    }
    return std::nullopt;
}

std::optional<BrokerSession::Outcome> BrokerSession::Exchange(const Connection& connection, std::string& reason)
{
    struct mosquitto* client = connection.client;
    const int socket = mosquitto_socket(client);
    if (socket < 0) {
        reason = "the connection closed.";
        return Outcome::Lost;
    }
    std::chrono::milliseconds wait = LongestPoll;
    if (!connected_) {
        wait = std::chrono::duration_cast<std::chrono::milliseconds>(connection.answerBy - Clock::now());
    } else if (connection.stopBy) {
        wait = std::chrono::duration_cast<std::chrono::milliseconds>(*connection.stopBy - Clock::now());
    }
    const bool readable =
        wait_.Wait(socket, mosquitto_want_write(client), std::chrono::milliseconds(PollTimeout(wait)));
    int code = MOSQ_ERR_SUCCESS;
    if (readable) {
        code = mosquitto_loop_read(client, 1);
    }
    if (code == MOSQ_ERR_SUCCESS && mosquitto_want_write(client)) {
        code = mosquitto_loop_write(client, 1);
    }
    if (code == MOSQ_ERR_SUCCESS) {
        code = mosquitto_loop_misc(client);
    }
    if (refusal_) {
        reason = mosquitto_connack_string(*refusal_);
        return IsFinal(*refusal_) ? Outcome::Failed : Outcome::Lost;
    }
    if (code != MOSQ_ERR_SUCCESS) {
        return Lost(code, reason);
    }
    return std::nullopt;
}

void BrokerSession::Announce(struct mosquitto* client, bool& saidAway)
{
    for (const MqttMessage& message : settings_.connectMessages) {
        mosquitto_publish(client, nullptr, message.topic.c_str(), static_cast<int>(message.payload.size()),
                          message.payload.data(), QualityOfService, message.retain);
    }
    uint64_t dropped = 0;
    std::string span;
    {
        const std::lock_guard lock(mutex_);
        dropped = backlog_.TakeDropped();
        span = backlog_.SpanText();
    }
    if (saidAway) {
        say_("Broker " + Address() + " reached again.");
        saidAway = false;
    }
    if (dropped > 0) {
        say_(std::to_string(dropped) + " oldest messages were dropped while broker " + Address()
             + " was away: the backlog holds " + span + ".");
    }
}

void BrokerSession::SendWaiting(struct mosquitto* client)
{
    const std::lock_guard lock(mutex_);
    while (inFlight_.size() < InFlightWindow && inFlight_.size() < backlog_.Size()) {
        const MqttMessage& message = backlog_.At(inFlight_.size());
        int id = 0;
        if (mosquitto_publish(client, &id, message.topic.c_str(), static_cast<int>(message.payload.size()),
                              message.payload.data(), QualityOfService, message.retain)
            != MOSQ_ERR_SUCCESS) {
            return;  // the loop finds out why
        }
        inFlight_.push_back(id);
    }
}

void BrokerSession::WaitOrWake(std::chrono::milliseconds wait)
{
    const Clock::time_point until = Clock::now() + wait;
    while (!stopping_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) {
            return;
        }
        wait_.Wait(-1, false, std::chrono::milliseconds(PollTimeout(left)));
    }
}

void BrokerSession::Wake()
{
    wait_.Wake();
}

void BrokerSession::OnConnect(struct mosquitto*, void* self, int code)
{
    auto* session = static_cast<BrokerSession*>(self);
    if (code == 0) {
        session->connected_ = true;
        session->everConnected_ = true;
    } else {
        session->refusal_ = code;
    }
}

void BrokerSession::OnPublish(struct mosquitto*, void* self, int messageId)
{
    auto* session = static_cast<BrokerSession*>(self);
    session->taken_.insert(messageId);
    const std::lock_guard lock(session->mutex_);
    while (!session->inFlight_.empty() && session->taken_.erase(session->inFlight_.front()) > 0) {
        session->inFlight_.pop_front();
        session->backlog_.PopFront();
    }
}

void BrokerSession::OnLog(struct mosquitto*, void* self, int level, const char* text)
{
    if (level == MOSQ_LOG_ERR && text != nullptr) {
        static_cast<BrokerSession*>(self)->lastError_ = text;
    }
}
